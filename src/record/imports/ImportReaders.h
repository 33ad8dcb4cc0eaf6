#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/imports/Imports.h"

#include "record/Trace.h"

// One line of an export as the readers take it: blank, a row of numbers (parsed), a
// row that cannot be read, or any other text (kept for the reader). Lines are
// classified on their own, which lets the rows of a large file be parsed on several
// threads and then taken in file order, exactly as one after the other.
struct ImportLine {
    enum Kind : std::uint8_t { Blank, Row, Bad, Other };
    Kind kind = Blank;
    bool hasMain = false, hasAverage = false;
    float main = 0, average = 0; // a trace export's row has its level in `main`
    double freq = 0;             // in the file's unit
};
// Puts points into a trace in bulk, as Set of each in turn would: room is taken in
// growing pieces, so that a trace of millions of points is neither copied point by
// point nor over and over.
class TraceAppender final {
public:
    explicit TraceAppender(SpectrumTrace& trace) : trace_(trace) {}
    ~TraceAppender() { Finish(); }
    TraceAppender(const TraceAppender&) = delete;
    TraceAppender& operator=(const TraceAppender&) = delete;

    // Room for about `count` points, where the file says how many are to come.
    void Expect(std::size_t count);
    void Add(float freq, float level) {
        if (used_ == room_.size())
            Grow();
        room_[used_++] = {freq, level};
    }
    // The points added so far become part of the trace.
    void Finish();

private:
    void Grow();

    SpectrumTrace& trace_;
    std::span<SpectrumTrace::Point> room_;
    std::size_t used_ = 0;
    bool open_ = false;
    std::size_t next_ = 4096; // the size of the next piece of room
};

// What a reader finds beside the points, which it puts straight into the traces.
struct ImportFindings {
    std::string testtime, eut, operatorName; // as the file writes them
    std::string levelUnit;                   // its usual spelling, or empty
    std::vector<std::array<double, 3>> ranges; // start, stop, step in MHz
    bool main = false;          // the main trace was filled
    bool mainIsQuasiPeak = false;
    bool average = false;       // the average trace was filled
    std::vector<std::string> unused;
    std::size_t skippedRows = 0;
};

// The semicolon trace export, line by line.
class TraceExportReader final {
public:
    TraceExportReader(SpectrumTrace& main, SpectrumTrace& average, ImportFindings& found);
    void Line(std::string_view line);
    // A line classified before: `text` is the line itself where it is Other.
    void Take(const ImportLine& line, std::string_view text);
    void Finish();
    // A line as the reader sees it: blank, a row "freq;level;", or other text.
    static ImportLine Classify(std::string_view line, std::vector<std::string_view>& fields);

private:
    void Row(double freq, float level);
    void Other(std::string_view line);
    void EndTrace();
    void StartValues(long count);

    SpectrumTrace& main_;
    SpectrumTrace& average_;
    ImportFindings& found_;
    std::vector<std::string_view> fields_;
    std::optional<TraceAppender> target_; // where the values of the trace being read go
    double xUnitInMhz_ = 1e-6;
    bool decimalComma_ = true;
    std::string date_, time_;
    bool inScan_ = false;
    std::array<double, 3> scan_{};
    // The trace being read.
    std::string traceName_, detector_;
    long expected_ = 0; // value rows still to come
    bool inValues_ = false;
    std::string mainName_; // the main trace's name, while it is a quasi-peak one
};

// A delimited table, line by line, as RecognizeImport laid it out.
class DelimitedTableReader final {
public:
    DelimitedTableReader(const TableLayout& layout, SpectrumTrace& main, SpectrumTrace& average,
                         ImportFindings& found);
    void Line(std::string_view line);
    // A line under the header rows, classified before.
    void Take(const ImportLine& line);
    void Finish();
    // A line under the header rows as the table's layout reads it.
    static ImportLine Classify(const TableLayout& layout, std::string_view line,
                               std::vector<std::string_view>& fields);
    // The lines before the rows of numbers: the preamble, the names and the units.
    static std::size_t HeaderLines(const TableLayout& layout) {
        return layout.headerLine + (layout.unitRow ? 2 : 1);
    }

private:
    void Preamble(std::string_view line);

    const TableLayout& layout_;
    TraceAppender main_;
    TraceAppender average_;
    ImportFindings& found_;
    std::vector<std::string_view> fields_;
    std::size_t line_ = 0;
    std::string section_; // the preamble's section heading last seen
    bool rowsBegun_ = false;
    bool ended_ = false; // a blank line after the rows ended the table
    std::size_t linesAfter_ = 0;
};

// ReadImport on `threads` threads, whatever the size of the bytes (for the tests that
// hold the threaded reading to the reading one line after the other).
void ReadImportOnThreads(const ImportPlan& plan, std::string_view bytes, unsigned threads,
                         MeasurementParams& params, DataStore& store);

// Finds the layout of a delimited table in the first bytes of a file.
bool RecognizeTable(std::string_view head, bool whole, TableLayout& layout);
bool RecognizeTraceExport(std::string_view head, bool whole);

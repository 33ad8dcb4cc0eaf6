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

// The semicolon trace export, line by line. Where the file states no unit for the
// values, they are in `assumedUnitInMhz`.
class TraceExportReader final {
  public:
    TraceExportReader(SpectrumTrace& main, SpectrumTrace& average, ImportFindings& found,
                      double assumedUnitInMhz = 1e-6);
    void Line(std::string_view line);
    // A line classified before: `text` is the line itself where it is Other.
    void Take(const ImportLine& line, std::string_view text);
    void Finish();
    // A line as the reader sees it: blank, a row "freq;level;" (perhaps with a second
    // level after it, as an auto peak detector gives), or other text.
    static ImportLine Classify(std::string_view line, std::vector<std::string_view>& fields);

  private:
    void Row(double freq, float level);
    void Other(std::string_view line);
    void Key(std::string_view key, std::string_view value, std::string_view unit);
    void EndTrace();
    void StartValues(long count);

    SpectrumTrace& main_;
    SpectrumTrace& average_;
    ImportFindings& found_;
    std::vector<std::string_view> fields_;
    std::optional<TraceAppender> target_; // where the values of the trace being read go
    bool decimalComma_ = true;
    std::string date_, time_;
    bool inScan_ = false;
    std::array<double, 3> scan_{};
    // The unit of x the file states for all traces, else the one assumed; a unit that
    // is no frequency ("s" of a sweep in time) as the file writes it.
    std::optional<double> fileUnit_;
    std::string fileNoFrequency_;
    double assumedUnit_;
    std::string headerDetector_; // for the traces without a detector of their own
    // The trace being read.
    std::string traceName_, detector_;
    bool ownDetector_ = false;
    std::optional<double> traceUnit_;
    std::string traceNoFrequency_;
    bool inFinal_ = false; // a list of final measurements, which is no trace
    long expected_ = 0;    // value rows still to come
    bool inValues_ = false;
    double valuesUnit_ = 1e-6;
    bool valuesAssumed_ = false;
    // The main trace: how well its detector suits (3 peak, 2 quasi-peak, 1 another or
    // none named) and its name, for when a better one comes.
    int mainRank_ = 0;
    std::string mainName_;
    std::vector<std::string> unitNames_; // of the traces read, each once
    std::string noTrace_;                // why the first trace not read was not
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
        return layout.headerLine + (layout.namesRow ? 1 : 0) + (layout.unitRow ? 1 : 0);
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

// Finds the layout of a delimited table in the first bytes of a file; `refusal` says
// why a table it takes holds nothing the program can show.
bool RecognizeTable(std::string_view head, bool whole, TableLayout& layout, std::string& refusal);
// Tells a trace export by its first lines; `assumedUnitInMhz` is the unit of its values
// where it states none, by the largest value in `head`.
bool RecognizeTraceExport(std::string_view head, bool whole, double& assumedUnitInMhz);
// Without its last line, which may be cut, unless it is the whole file.
std::string_view WholeLines(std::string_view head, bool whole);

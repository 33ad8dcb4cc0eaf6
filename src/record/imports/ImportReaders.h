#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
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
    double freq = 0;             // in the file's unit (a table's in MHz)
};

// A row as a block keeps it: a level that the row does not have is not a number (a
// table's row that is kept has no level that is not a number; a trace export's row
// always has its level, in `main`).
struct ImportRow {
    double freq;
    float main, average;
};
static_assert(sizeof(ImportRow) == 16);

// The lines of one block of a file as a reader collects them, for the taking in file
// order: runs of rows, and the lines between them one by one. A block holds a few
// thousand lines at most, and is used again for the next block once it is taken.
struct ImportItem {
    ImportLine::Kind kind = ImportLine::Blank;
    bool contradicts = false; // a row of the run is a frequency only in Hz (tables)
    std::size_t first = 0;    // a run: its rows are rows[first, first + count)
    std::size_t count = 1;    // lines
    std::size_t mains = 0;    // rows of the run with a main level (tables)
    std::size_t averages = 0; // and with an average level
    std::size_t text = 0;     // the line as it stands, texts[text, text + textSize),
    std::size_t textSize = 0; // where it is kept
    bool hasText = false;
};
struct ImportBlock {
    std::uint64_t end = 0; // where the block's bytes end in the file
    std::vector<ImportRow> rows;
    std::vector<ImportItem> items;
    std::string texts;
    // Keep the text of every line (the lines the recognition looked at).
    bool keepTexts = false;

    void Clear() {
        rows.clear();
        items.clear();
        texts.clear();
    }
    std::string_view Text(const ImportItem& item) const {
        return std::string_view(texts).substr(item.text, item.textSize);
    }
    // A row; a run grows while no line between breaks it.
    [[gnu::always_inline]] ImportItem& AddRow(const ImportLine& row, std::string_view text) {
        if (!keepTexts && !items.empty() && items.back().kind == ImportLine::Row &&
            !items.back().hasText) {
            rows.push_back(RowOf(row));
            ++items.back().count;
            return items.back();
        }
        return AddRun(row, text);
    }
    void AddLine(ImportLine::Kind kind, std::string_view text);

  private:
    static ImportRow RowOf(const ImportLine& l) {
        constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
        return {l.freq, l.hasMain ? l.main : kNone, l.hasAverage ? l.average : kNone};
    }
    ImportItem& AddRun(const ImportLine& row, std::string_view text);
};

// The room a read makes in one trace for all of its points: as many as the bytes can
// bring (each a line of its own), taken in file order piece by piece as the blocks are
// taken, and written by whichever thread fills the piece. Room never written costs
// address space only; the points become part of the trace when the read commits them.
class TraceFill final {
  public:
    struct Piece {
        SpectrumTrace::Point* at = nullptr;
        std::size_t count = 0;
        // What the filling found: whether each frequency is above the one before it, or
        // at least not below it; the first and the last.
        bool ascending = true;
        bool ordered = true;
        float first = 0, last = 0;
    };
    TraceFill(SpectrumTrace& trace, std::size_t room);
    ~TraceFill();
    TraceFill(const TraceFill&) = delete;
    TraceFill& operator=(const TraceFill&) = delete;

    // Room for the next `count` points.
    Piece& Take(std::size_t count);
    // At least `points` more points are expected to be taken: the memory they will fill
    // is asked for in large pages, before any of it is written.
    void Expect(std::size_t points);
    // The points taken so far and the next `coming` (about to be taken) are those of the
    // first `bytesRead` of the file's `bytes`: the rest is expected to bring nearly as
    // many a byte.
    void ExpectAtTheRate(std::size_t coming, std::uint64_t bytesRead, std::uint64_t bytes);
    // The points taken so far are no part of the trace (a better trace replaces them).
    void Discard();
    // Some piece holds a row that gave no point, in its place: it is left out.
    void MarkHoles() { holes_.store(true, std::memory_order_relaxed); }
    // The points taken become the trace's, as Set of each of them in turn would make it
    // (on up to `threads` threads).
    void Commit(unsigned threads);

  private:
    SpectrumTrace& trace_;
    std::span<SpectrumTrace::Point> room_;
    std::size_t used_ = 0;
    std::size_t from_ = 0; // the points before are discarded
    std::deque<Piece> pieces_;
    std::size_t firstPiece_ = 0;
    std::atomic<bool> holes_{false};
    bool committed_ = false;
    LargePagesAhead ahead_;
};

// The filling of one piece of a trace from the rows of a block, done outside the order
// of the blocks and on any thread.
struct RowMove {
    enum Kind : std::uint8_t {
        Levels,  // a trace export's rows: the frequency in `unit`, the level in `main`
        Main,    // a table's rows that have a main level
        Average, // and that have an average level
    };
    Kind kind = Levels;
    const ImportRow* rows = nullptr;
    std::size_t count = 0;
    double unit = 1.0;
    // The unit is assumed MHz: a frequency that is one only in Hz contradicts it.
    bool checkAssumed = false;
    TraceFill* fill = nullptr;
    TraceFill::Piece* piece = nullptr;
};
// What the moves found, from all threads.
struct MoveFindings {
    std::atomic<std::size_t> skippedRows{0};
    std::atomic<bool> assumedUnitContradicted{false};
};
void RunMove(const RowMove& move, MoveFindings& found);

// The semicolon trace export, taken line by line in file order: the rows in runs, into
// moves that fill the traces, the other lines one by one. Where the file states no
// unit for the values, they are in `assumedUnitInMhz`.
class TraceExportReader final {
  public:
    TraceExportReader(TraceFill& main, TraceFill& average, ImportFindings& found,
                      double assumedUnitInMhz = 1e-6);
    // A line that is no row (a row goes to TakeRows).
    void Take(const ImportLine& line, std::string_view text);
    void TakeRows(const ImportRow* rows, std::size_t count, std::vector<RowMove>& moves);
    void Finish();
    // A line as the reader sees it: blank, a row "freq;level;" (perhaps with a second
    // level after it, as an auto peak detector gives), or other text.
    static ImportLine Classify(std::string_view line, std::vector<std::string_view>& fields);
    // Puts a line of a block into the block, as Take and TakeRows will want it.
    static void Collect(std::string_view line, ImportBlock& block,
                        std::vector<std::string_view>& fields);
    // The same for a line that is a common row as it stands (which holds no CR); false,
    // with nothing put in, for any other line.
    static bool CollectPlainRow(std::string_view line, ImportBlock& block);
    // The same for the line that begins at `p`, found up to its end (LF or CR LF) as a
    // common row; returns where the next line begins, or null (nothing put in) for any
    // other line.
    static const char* CollectPlainRow(const char* p, const char* end, ImportBlock& block);

  private:
    void Other(std::string_view line);
    void Key(std::string_view key, std::string_view value, std::string_view unit);
    void EndTrace();
    void EndScan();
    void StartValues(long count);

    TraceFill& main_;
    TraceFill& average_;
    ImportFindings& found_;
    std::vector<std::string_view> fields_;
    TraceFill* target_ = nullptr; // where the values of the trace being read go
    bool decimalComma_ = true;
    std::string date_, time_;
    bool inScan_ = false;
    std::array<double, 3> scan_{};
    std::optional<double> scanRbw_; // in Hz, as the scan block states it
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

// A delimited table as RecognizeImport laid it out, taken line by line in file order.
class DelimitedTableReader final {
  public:
    DelimitedTableReader(const TableLayout& layout, TraceFill& main, TraceFill& average,
                         ImportFindings& found);
    // The next item of a block; `text` is the line where the block kept it.
    void Take(const ImportItem& item, const ImportRow* rows, std::string_view text,
              std::vector<RowMove>& moves);
    void Finish();
    // A line under the header rows as the table's layout reads it.
    static ImportLine Classify(const TableLayout& layout, std::string_view line,
                               std::vector<std::string_view>& fields);
    static void Collect(const TableLayout& layout, std::string_view line, ImportBlock& block,
                        std::vector<std::string_view>& fields);
    // The same for the line that begins at `p`, found up to its end (LF or CR LF) as a
    // common row; returns where the next line begins, or null (nothing put in) for any
    // other line.
    static const char* CollectPlainRow(const TableLayout& layout, const char* p, const char* end,
                                       ImportBlock& block);
    // The lines before the rows of numbers: the preamble, the names and the units.
    static std::size_t HeaderLines(const TableLayout& layout) {
        return layout.headerLine + (layout.namesRow ? 1 : 0) + (layout.unitRow ? 1 : 0);
    }

  private:
    void Preamble(std::string_view line);

    const TableLayout& layout_;
    TraceFill& main_;
    TraceFill& average_;
    ImportFindings& found_;
    std::size_t line_ = 0;
    std::string section_; // the preamble's section heading last seen
    bool rowsBegun_ = false;
    bool ended_ = false; // a blank line after the rows ended the table
    std::size_t linesAfter_ = 0;
};

// How an export is cut into blocks read side by side. The reader chooses by itself;
// tests choose, to walk every block boundary of a small file, or to read it as one.
struct ImportReadPlan {
    unsigned threads = 0;         // 0: as many as pay for the file and the machine
    std::uint64_t blockBytes = 0; // 0: chosen from the file's length and the threads
};
ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, std::string_view bytes,
                                            const ImportReadPlan& how);
ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, InputFile& file,
                                            const ImportReadPlan& how);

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

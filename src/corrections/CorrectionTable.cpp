/*
 * Turns table names into paths below the sysdata folder, reads and writes the table text, and
 * copies the points into fixed-size arrays. A name goes through SafeFileName before a table's path
 * is built from it, and an opened file is parsed line by line by TableLine. From there two routes
 * lead into the store: the Load functions write over the rows a file has and keep the rest, while
 * ReloadSavedTable, PutStandardInForce and ChooseTransducer go through Refill, which zeroes the
 * table first. Those three also read the file before they change anything, so a failed read leaves
 * the store as it was.
 */
#include "corrections/CorrectionTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include "corrections/LimitLookup.h"
#include "platform/Cp936.h"
#include "platform/FileIo.h"
#include "platform/Translate.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/TextField.h"
#include "record/TextScan.h"

namespace {

constexpr std::string_view kLimitLoadFailed =
    RAVUR_TRANSLATE_NOOP("Messages", "打开限值标准文件失败");
constexpr std::string_view kTransducerLoadFailed =
    RAVUR_TRANSLATE_NOOP("Messages", "打开传导因子文件失败");
// Counted in code page 936 bytes, to fit the char[13] name fields that NameOf reads.
// ListCorrectionTables applies this limit; TablePath does not check the length.
constexpr std::size_t kMaxNameBytes = 12;

// Takes an unsigned char so that bytes from 0x80 up, which occur in every non-ASCII character, are
// not negative and so below 0x20.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The file name (UTF-8, without extension) of a table name, if it is a safe one.
std::optional<std::string> SafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    // The separators are looked for after the conversion, not before. In code page 936 the second
    // byte of a Chinese character can be 0x5C, the code of '\', so a check on the raw bytes would
    // refuse good names; in UTF-8 a byte below 0x80 is always a character of its own.
    std::optional<std::string> utf8 = Cp936ToUtf8Strict(name);
    if (!utf8)
        return std::nullopt;
    for (unsigned char c : *utf8)
        if (c == '/' || c == '\\' || IsControl(c))
            return std::nullopt;
    return utf8;
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // Compares from the start of the tail: for "A.LMT" and ".lmt" the first pair is s[1] and
        // suffix[0], both '.'. The length check above keeps the subtraction from wrapping round.
        char a = s[s.size() - suffix.size() + i], b = suffix[i];
        if (std::tolower(static_cast<unsigned char>(a)) !=
            std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

// Searches from the start again after each removal, so text that closes up into a new match goes
// too: "a.l.lmtmt" becomes "a.lmt" and then "a". `what` must not be empty, since an empty text is
// found at 0 each time and the loop would not end.
void RemoveAll(std::string& s, std::string_view what) {
    for (std::size_t at; (at = s.find(what)) != std::string::npos;)
        s.erase(at, what.size());
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Fills a frequency/value table with the first points of a file.
template <std::size_t N>
void FillTable(const std::vector<CorrectionPoint>& points, float (&freq)[N], float* values) {
    // Points past kTablePoints are dropped, and rows past the last point keep what they held: a
    // file of 3 points changes rows 0 to 2. Use Refill where old rows must not remain. `values`
    // carries no length, so the caller must supply room for kTablePoints entries.
    std::size_t n = std::min<std::size_t>(points.size(), kTablePoints);
    for (std::size_t i = 0; i < n; ++i) {
        freq[i] = points[i].freq;
        values[i] = points[i].level;
    }
}

// The contents of a table file, or why it could not be read.
struct TableRead {
    std::optional<CorrectionTableFile> file;
    // Filled when `file` has no value, and empty otherwise. A file that opens but holds no point
    // line is a successful read with an empty list.
    std::string reason;
};

// Declared ahead because ReadTableOf needs it; the definition follows in a later unnamed
// namespace, which is the same one within a source file.
CorrectionTableFile ReadOpenTable(InputFile& file);

TableRead ReadTableOf(const std::string& folder, TableKind kind, std::string_view name) {
    const std::optional<std::string> path = TablePath(folder, kind, name);
    if (!path)
        return {std::nullopt, "no file may have this name"};
    InputFile file;
    if (!file.Open(*path))
        return {std::nullopt, file.error()};
    return {ReadOpenTable(file), {}};
}

TableLoadFailure LoadFailure(TableKind kind, std::string_view name, std::string reason) {
    // The name is copied because callers pass a view of a settings field that may be emptied
    // before the failure is used. The message can stay a view, as it refers to a constant.
    return {kind, std::string(name),
            kind == kLimitStandard ? kLimitLoadFailed : kTransducerLoadFailed, std::move(reason)};
}

} // namespace

std::string_view TableExtension(TableKind kind) {
    switch (kind) {
    case kPkQpTransducer:
        return ".tdr";
    case kAvTransducer:
        return ".atd";
    // A value outside the enumeration is treated as a limit standard, here as in TableOf.
    case kLimitStandard:
    default:
        return ".lmt";
    }
}

std::optional<std::string> TablePath(const std::string& folder, TableKind kind,
                                     std::string_view name) {
    std::optional<std::string> file = SafeFileName(name);
    if (!file)
        return std::nullopt;
    *file += TableExtension(kind);
    return SysdataPath(folder, *file);
}

namespace {

// One line of a table file; point lines are added to its points.
void TableLine(std::string_view line, CorrectionTableFile& table) {
    // The prefix must stand at the very start of the line and in lower case. On a line shorter
    // than five bytes substr gives what there is, so the comparison simply fails.
    if (line.substr(0, 5) == "unit=") {
        table.unit = TableUnit(line.substr(5));
        return;
    }
    if (line.substr(0, 3) != "id=")
        return;
    std::vector<CorrectionPoint>& points = table.points;
    CorrectionPoint pt;
    // The position counted from 0, used unless the line gives a readable id.
    pt.id = static_cast<int>(points.size());
    TextScan scan(line.substr(3));
    std::int32_t id;
    // The numbers are read in order and the first failure ends the line. As the third point, "id=x
    // freq=30 level=5" is stored with id 2 and both numbers 0, because the frequency is not tried
    // after a bad id. The id goes through a local variable so that a failed read cannot disturb
    // the default.
    if (scan.Int(id)) {
        pt.id = id;
        if (scan.Literal(" freq=") && scan.Float(pt.freq) && scan.Literal(" level="))
            scan.Float(pt.level);
    }
    // Added even after a failed read, so that the points after it keep their row in the table.
    points.push_back(pt);
}

} // namespace

std::string TableUnit(std::string_view text) {
    while (!text.empty() && IsScanSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsScanSpace(text.back()))
        text.remove_suffix(1);
    std::string unit;
    unit.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the last byte this view is one byte long and matches neither form, so that byte is
        // copied as it is.
        const std::string_view two = text.substr(i, 2);
        if (two == "\xC2\xB5" || two == "\xCE\xBC") {
            unit += 'u';
            // Steps over the second byte of the character; the loop's own step passes the first.
            ++i;
        } else {
            unit += text[i];
        }
    }
    return unit;
}

CorrectionTableFile ReadCorrectionTableFileBuffer(std::string_view text) {
    CorrectionTableFile table;
    // Uses the same line handler as ReadOpenTable, so text in memory and text from a file follow
    // the same rules.
    ForEachLine(text, [&](std::string_view line) { TableLine(line, table); });
    return table;
}

std::vector<CorrectionPoint> ReadCorrectionTableBuffer(std::string_view text) {
    return ReadCorrectionTableFileBuffer(text).points;
}

namespace {

CorrectionTableFile ReadOpenTable(InputFile& file) {
    CorrectionTableFile table;
    ForEachLine(file, [&](std::string_view line) { TableLine(line, table); });
    return table;
}

} // namespace

std::optional<CorrectionTableFile> ReadCorrectionTableFile(const std::string& path) {
    InputFile file;
    if (!file.Open(path))
        return std::nullopt;
    return ReadOpenTable(file);
}

std::optional<std::vector<CorrectionPoint>> ReadCorrectionTable(const std::string& path) {
    std::optional<CorrectionTableFile> table = ReadCorrectionTableFile(path);
    if (!table)
        return std::nullopt;
    return std::move(table->points);
}

CellCheck CheckTableCell(std::string_view text) {
    // Also true for a text of no characters at all, so an empty cell counts as empty and not as a
    // bad number.
    if (std::all_of(text.begin(), text.end(), IsScanSpace))
        return CellCheck::kEmpty;
    // The cell stands between blanks in its line ("freq=<cell> level=<cell>\r\n"), so the
    // reader takes from it exactly what it takes from the cell alone.
    TextScan scan(text);
    float value = 0.0f;
    std::string_view rest;
    // The scanner's words stop at a zero byte; the line would not.
    if (!scan.Float(value) || scan.Word(rest) || text.find('\0') != std::string_view::npos ||
        !std::isfinite(value))
        return CellCheck::kNotANumber;
    // The bound itself is valid, on both sides of 0. As the comparison is made on the float,
    // 1000000.01 is stored as 1000000 and passes, while 1000001 is out of range.
    return std::fabs(value) <= kMaxCellMagnitude ? CellCheck::kValid : CellCheck::kOutOfRange;
}

bool WriteCorrectionTable(const std::string& folder, TableKind kind, std::string_view name,
                          const std::vector<std::pair<std::string, std::string>>& rows,
                          std::string_view unit) {
    std::optional<std::string> path = TablePath(folder, kind, name);
    // A line break in the unit would end its line early and have the remainder read as a line of
    // its own. The cell texts are not checked here; CheckTableCell tells what the reader would
    // make of them.
    if (!path || std::any_of(unit.begin(), unit.end(),
                             [](char c) { return IsControl(static_cast<unsigned char>(c)); }))
        return false;
    std::string text = "limitfilename=";
    // Inside the file the name stands in code page 936, while the file's own name is the UTF-8
    // form from TablePath.
    text += name;
    text += "\r\n";
    if (!unit.empty()) {
        text += "unit=";
        text += unit;
        text += "\r\n";
    }
    // Ids are the row numbers from 0, the same as the position TableLine assumes. A first row of
    // "30" and "40" becomes "id=0 freq=30 level=40". The spaces and labels must match the literals
    // TableLine scans for, or the numbers read back as 0.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += "id=";
        AppendInt(text, static_cast<std::int64_t>(i));
        text += " freq=";
        text += rows[i].first;
        text += " level=";
        text += rows[i].second;
        text += "\r\n";
    }
    // The whole text is built first and handed over in one call, so the checks above have passed
    // before the old file is touched.
    return WriteFileSafely(*path, text);
}

std::vector<std::string> ListCorrectionTables(const std::string& folder, TableKind kind) {
    std::vector<std::string> names;
    // File names are appended straight to this path below, so it has to end with a separator.
    std::string dirPath = SysdataPath(folder, "");
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir)
        return names;
    const std::string_view ext = TableExtension(kind);
    const std::string upper = Upper(ext);
    while (dirent* entry = ::readdir(dir)) {
        std::string fileName = entry->d_name;
        if (!EndsWithIgnoringCase(fileName, ext))
            continue;
        struct stat st {};
        // Leaves out a folder whose name happens to end in the extension. stat follows links, so a
        // link to a regular file is listed.
        if (::stat((dirPath + fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        RemoveAll(fileName, ext);
        RemoveAll(fileName, upper);
        std::optional<std::string> cp936 = Utf8ToCp936(fileName);
        // The length is that of the code page 936 form: six Chinese characters take 12 bytes and
        // are listed, seven take 14 and are not. A file named just ".lmt" has an empty name by now
        // and is refused by SafeFileName.
        if (!cp936 || cp936->size() > kMaxNameBytes || !SafeFileName(*cp936))
            continue;
        names.push_back(std::move(*cp936));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool DeleteCorrectionTable(const std::string& folder, TableKind kind, std::string_view name) {
    std::optional<std::string> path = TablePath(folder, kind, name);
    // The path is tested first, so a refused name ends here without a call to the file system.
    return path && std::remove(path->c_str()) == 0;
}

std::optional<TableLoadFailure> LoadLimitStandard(MeasurementParams& params, DataStore& store,
                                                  const std::string& folder) {
    std::string_view name = GetTextField(params.limitName);
    if (name.empty())
        return std::nullopt;
    TableRead read = ReadTableOf(folder, kLimitStandard, name);
    if (!read.file) {
        // The name goes with the failure: the field is emptied next.
        TableLoadFailure failure = LoadFailure(kLimitStandard, name, std::move(read.reason));
        ClearTextField(params.limitName);
        return failure;
    }
    // Goes into the table in force, not into store.chosen, and leaves store.namesInForce alone.
    // Rows beyond the file's points stay, so a caller that wants none of the old ones must empty
    // the table beforehand.
    FillTable(read.file->points, store.limits.limitFreq, store.limits.limitLevel);
    return std::nullopt;
}

std::optional<TableLoadFailure> LoadTransducer(TableKind kind, MeasurementParams& params,
                                               DataStore& store, const std::string& folder) {
    bool pkqp = kind == kPkQpTransducer;
    // Any kind other than PK/QP is handled as AV from here on, for the file's extension, the name
    // field and the table alike.
    const TableKind fileKind = pkqp ? kPkQpTransducer : kAvTransducer;
    std::string_view name =
        pkqp ? GetTextField(params.transducerName) : GetTextField(params.avTransducerName);
    if (name.empty())
        return std::nullopt;
    TableRead read = ReadTableOf(folder, fileKind, name);
    if (!read.file) {
        TableLoadFailure failure = LoadFailure(fileKind, name, std::move(read.reason));
        if (pkqp)
            ClearTextField(params.transducerName);
        return failure;
    }
    TransducerTable& table = pkqp ? store.pkqpTransducer : store.avTransducer;
    FillTable(read.file->points, table.freq, table.factor);
    // The unit is replaced as a whole even where the file states none, unlike the rows, which are
    // overwritten only as far as the file goes.
    SetTextField(table.unit, read.file->unit);
    return std::nullopt;
}

namespace {

// A frequency/value table of either kind, with the length of its frequency array; a
// transducer's table also has a unit.
struct TableOfKind {
    // Points into a table owned elsewhere, so it must not outlive that table.
    float* freq;
    float* values;
    // Kept apart from kTablePoints because the limit table's frequency array has a length of its
    // own, which Of takes from the array type.
    std::size_t freqSize;
    // Null for a limit standard, which tells Refill that there is no unit to set.
    TransducerTable* transducer = nullptr;
};

template <std::size_t N> TableOfKind Of(float (&freq)[N], float* values) {
    return {freq, values, N};
}

TableOfKind Of(TransducerTable& table) {
    return {table.freq, table.factor, kTablePoints, &table};
}

// The table of a kind among the chosen ones or those in force: both hold the three
// under the same names.
template <typename Tables> TableOfKind TableOf(Tables& tables, TableKind kind) {
    switch (kind) {
    case kPkQpTransducer:
        return Of(tables.pkqpTransducer);
    case kAvTransducer:
        return Of(tables.avTransducer);
    case kLimitStandard:
    default:
        return Of(tables.limits.limitFreq, tables.limits.limitLevel);
    }
}

// The parameters are references to arrays of 13, so the settings and the names in force can both
// be passed, and a field of another size would not compile.
std::string_view NameOf(const char (&limit)[13], const char (&pkqp)[13], const char (&av)[13],
                        TableKind kind) {
    return kind == kPkQpTransducer ? GetTextField(pkqp)
           : kind == kAvTransducer ? GetTextField(av)
                                   : GetTextField(limit);
}

void Refill(TableOfKind table, const CorrectionTableFile& file) {
    // Clears the full frequency array, including entries past kTablePoints that the loop below
    // does not reach, so a shorter file leaves nothing of a longer one behind.
    std::fill(table.freq, table.freq + table.freqSize, 0.0f);
    std::fill(table.values, table.values + kTablePoints, 0.0f);
    for (std::size_t n = 0; n < file.points.size() && n < kTablePoints; ++n) {
        table.freq[n] = file.points[n].freq;
        table.values[n] = file.points[n].level;
    }
    if (table.transducer)
        SetTextField(table.transducer->unit, file.unit);
}

} // namespace

bool ReloadSavedTable(const std::string& folder, TableKind kind, std::string_view name,
                      const MeasurementParams& params, DataStore& store) {
    // An empty name would equal an empty name field and pass for the chosen table.
    if (name.empty())
        return false;
    const TableNames& inForce = store.namesInForce;
    // Chosen and in force are tested separately, since a name can be both, one or neither. With
    // neither, the file is not opened at all.
    const bool chosen =
        NameOf(params.limitName, params.transducerName, params.avTransducerName, kind) == name;
    const bool shown =
        NameOf(inForce.limitName, inForce.transducerName, inForce.avTransducerName, kind) == name;
    if (!chosen && !shown)
        return false;
    const TableRead read = ReadTableOf(folder, kind, name);
    if (!read.file)
        return false;
    // One read serves both tables, so they hold the same points when both are refilled.
    if (chosen)
        Refill(TableOf(store.chosen, kind), *read.file);
    if (shown)
        Refill(TableOf(store, kind), *read.file);
    return true;
}

bool PutStandardInForce(const std::string& folder, std::string_view name, DataStore& store,
                        std::optional<TableLoadFailure>* unreadable) {
    const std::vector<std::string> listed = ListCorrectionTables(folder, kLimitStandard);
    // The name must match a listed one byte for byte, which also rules out empty names and those
    // too long for the name field.
    if (std::find(listed.begin(), listed.end(), name) == listed.end())
        return false;
    TableRead read = ReadTableOf(folder, kLimitStandard, name);
    if (!read.file) {
        // Written on a failed read and left untouched otherwise, so the caller should pass in an
        // empty one to tell the two kinds of failure apart.
        if (unreadable)
            *unreadable = LoadFailure(kLimitStandard, name, std::move(read.reason));
        return false;
    }
    // Table, name and origin change together once nothing can fail any more. The origin set here
    // also makes CompareFileLinesWithLibrary stop early. The chosen table and the settings are not
    // touched.
    Refill(TableOf(store, kLimitStandard), *read.file);
    SetTextField(store.namesInForce.limitName, name);
    store.limitGrounds.origin = LimitOrigin::CommandLine;
    return true;
}

bool ChooseTransducer(const std::string& folder, TableKind kind, std::string_view name,
                      MeasurementParams& params, DataStore& store,
                      std::optional<TableLoadFailure>* unreadable) {
    const std::vector<std::string> listed = ListCorrectionTables(folder, kind);
    // A limit standard has to be refused here, because the choice of name field below takes
    // whatever is not PK/QP as AV.
    if (kind == kLimitStandard || std::find(listed.begin(), listed.end(), name) == listed.end())
        return false;
    TableRead read = ReadTableOf(folder, kind, name);
    if (!read.file) {
        if (unreadable)
            *unreadable = LoadFailure(kind, name, std::move(read.reason));
        return false;
    }
    // Fills the chosen table and the settings' name; the table in force and its name stay as they
    // are.
    Refill(TableOf(store.chosen, kind), *read.file);
    SetTextField(kind == kPkQpTransducer ? params.transducerName : params.avTransducerName, name);
    return true;
}

void CompareFileLinesWithLibrary(const std::string& folder, DataStore& store) {
    LimitGrounds& grounds = store.limitGrounds;
    // Reset before the first return, so that no difference from an earlier comparison remains when
    // this one ends early.
    grounds.libraryDifference.reset();
    // The file's lines as it read them are at hand only while they are in force: a
    // standard named for the command takes their place.
    if (grounds.origin != LimitOrigin::File || grounds.fileLinesName.empty())
        return;
    const std::vector<std::string> listed = ListCorrectionTables(folder, kLimitStandard);
    if (std::find(listed.begin(), listed.end(), grounds.fileLinesName) == listed.end())
        return;
    const TableRead read = ReadTableOf(folder, kLimitStandard, grounds.fileLinesName);
    if (!read.file)
        return;
    // Starts from zeros, so the rows FillTable does not reach are 0 in the comparison.
    LimitTable library{};
    FillTable(read.file->points, library.limitFreq, library.limitLevel);
    const std::optional<double> difference = LargestLimitDifference(store.limits, library);
    // A difference of exactly kSameLimitWithin still counts as the same: with 0.05 as the bound,
    // 0.06 is noted and 0.04 is not. Nothing is noted either when no difference could be given.
    if (difference && *difference > kSameLimitWithin)
        grounds.libraryDifference = difference;
}

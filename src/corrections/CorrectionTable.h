#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MeasurementParams;
struct DataStore;

// The correction tables of the `sysdata` folder: limit standards (".lmt") and the
// PK/QP (".tdr") and AV (".atd") transducer factor tables, all in one text format:
//
//   limitfilename=<name>
//   unit=<unit>                                    (optional, anywhere)
//   id=<index> freq=<frequency> level=<level>      (one line a point, in table order)
//
// The unit line names the unit a table takes the levels to (an antenna factor turns
// dBuV into "dBuV/m"). Readers that know no unit pass over it, as over every line that
// is no point.
//
// Table names are code page 936 bytes, as the settings record keeps them (at most 12
// bytes); on disk the file name is their UTF-8 form plus the kind's extension.

enum TableKind : int {
    kLimitStandard = 0,
    kPkQpTransducer = 1,
    kAvTransducer = 2,
};

// A table named in the settings that could not be loaded: which one, the program's
// message for it ("打开限值标准文件失败", "打开传导因子文件失败", UTF-8) and why its file
// could not be read, in the system's words.
struct TableLoadFailure {
    TableKind kind = kLimitStandard;
    std::string name; // as the settings hold it, code page 936
    std::string_view message;
    std::string reason;
};

struct CorrectionPoint {
    int id = 0;
    float freq = 0.0f;
    float level = 0.0f;
    friend bool operator==(const CorrectionPoint&, const CorrectionPoint&) = default;
};

// The extension of a kind, with its dot: ".lmt", ".tdr" or ".atd".
std::string_view TableExtension(TableKind kind);

// The path of table `name` of `kind` under `folder`. No value for a name that must not
// reach the file system: empty, "." or "..", containing '/' or '\', a control
// character, or bytes that are not code page 936.
std::optional<std::string> TablePath(const std::string& folder, TableKind kind,
                                     std::string_view name);

// The points of a table file in file order; no value when the file cannot be opened.
// Lines of any length are read; a line that does not start with "id=" is no point; a
// point whose numbers cannot be read still counts, with 0 for a missing frequency or
// level and its position in the file for a missing id.
std::optional<std::vector<CorrectionPoint>> ReadCorrectionTable(const std::string& path);
std::vector<CorrectionPoint> ReadCorrectionTableBuffer(std::string_view text);

// A table file's points, as above, and the unit it states: TableUnit of the text of its
// last line that starts with "unit="; empty when no line states one.
struct CorrectionTableFile {
    std::vector<CorrectionPoint> points;
    std::string unit;
};
std::optional<CorrectionTableFile> ReadCorrectionTableFile(const std::string& path);
CorrectionTableFile ReadCorrectionTableFileBuffer(std::string_view text);

// A unit as tables state it and the graph writes it: blanks around it dropped, µ (U+00B5,
// or the Greek U+03BC, in UTF-8) written "u" ("dBµV/m" is "dBuV/m").
std::string TableUnit(std::string_view text);

// What the reader makes of one cell text of the editor. A cell is valid when the reader
// takes all of it (blanks around it aside) as one finite number no farther from 0 than
// kMaxCellMagnitude; it is checked on the value the reader stores, a float.
enum class CellCheck { kValid, kEmpty, kNotANumber, kOutOfRange };
inline constexpr float kMaxCellMagnitude = 1e6f;
CellCheck CheckTableCell(std::string_view text);

// Writes a table from the editor's cell texts (code page 936), as they stand, with a
// unit line after the name where `unit` is not empty (a table without one stays as it
// always was). The old file is replaced only when the new one is complete; false on any
// failure, also when the `sysdata` folder is missing (it is not created), the name is
// refused or the unit holds a control character (it would not read back as written).
bool WriteCorrectionTable(const std::string& folder, TableKind kind, std::string_view name,
                          const std::vector<std::pair<std::string, std::string>>& rows,
                          std::string_view unit = {});

// The names of the tables of a kind in `folder`'s `sysdata`, sorted. A file matches its
// kind's extension in any case; the name is the file name with every occurrence of the
// lower- and the upper-case extension removed. Names that cannot be code page 936
// within 12 bytes, or that the path builder would refuse, are not listed.
std::vector<std::string> ListCorrectionTables(const std::string& folder, TableKind kind);

// Removes a table's file; false when it could not be removed.
bool DeleteCorrectionTable(const std::string& folder, TableKind kind, std::string_view name);

// Reads the table named by `limitName` into the limit table (without clearing it
// first). A file that cannot be read empties `limitName` and is returned, with the
// message "打开限值标准文件失败"; nothing is returned when the table was read or no
// name is set.
std::optional<TableLoadFailure> LoadLimitStandard(MeasurementParams& params, DataStore& store,
                                                  const std::string& folder);

// After the table `name` of `kind` was written: where it is the chosen table of its kind,
// or the one in force, that table is read again (emptied first), a transducer's unit
// with it. True when a table
// changed, so that what shows it is refreshed; a file that cannot be read changes
// nothing.
bool ReloadSavedTable(const std::string& folder, TableKind kind, std::string_view name,
                      const MeasurementParams& params, DataStore& store);

// Puts the limit standard `name` of `folder`'s sysdata in force under its name, in place
// of the file's own lines or the chosen standard, for one command. False, with nothing
// changed, when the settings would not list it or it cannot be read; in the second case
// `unreadable` (if given) receives why.
bool PutStandardInForce(const std::string& folder, std::string_view name, DataStore& store,
                        std::optional<TableLoadFailure>* unreadable = nullptr);

// Makes the PK/QP or AV transducer `name` of `folder`'s sysdata the chosen one of its
// kind, for one command: an open puts it in force then. False, with nothing changed, when
// the settings would not list it or it cannot be read; in the second case `unreadable`
// (if given) receives why.
bool ChooseTransducer(const std::string& folder, TableKind kind, std::string_view name,
                      MeasurementParams& params, DataStore& store,
                      std::optional<TableLoadFailure>* unreadable = nullptr);

// Where the limit in force is the file's own lines and they carry the name of a standard
// of `folder`'s sysdata: notes in the store's limit grounds by how much they differ from
// it at most, where that is more than kSameLimitWithin; else notes nothing.
inline constexpr double kSameLimitWithin = 0.05;
void CompareFileLinesWithLibrary(const std::string& folder, DataStore& store);

// Reads the PK/QP or AV transducer named in the settings into its table, with the unit
// its file states (cut to the field, empty where it states none). A file that cannot be
// read is returned, with the message "打开传导因子文件失败"; the PK/QP name is
// then emptied, the AV name kept.
std::optional<TableLoadFailure> LoadTransducer(TableKind kind, MeasurementParams& params,
                                               DataStore& store, const std::string& folder);

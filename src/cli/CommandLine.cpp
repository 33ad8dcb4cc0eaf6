#include "cli/CommandLine.h"

#include <set>
#include <sstream>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "cli/BatchCommand.h"
#include "cli/CsvExport.h"
#include "cli/InfoJson.h"
#include "cli/WorkingFolder.h"
#include "corrections/CorrectionTable.h"
#include "corrections/FinalTestRows.h"
#include "corrections/PeakSearch.h"
#include "corrections/SettingsStartUp.h"
#include "graph/PlotScales.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "platform/Cp936.h"
#include "platform/FileIo.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/Globals.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/Parallel.h"
#include "record/ReceiverText.h"
#include "record/RecordFiles.h"
#include "record/TextField.h"

namespace {

constexpr std::string_view kVersion = "1.0";

void Line(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += '\n';
}

std::string Text(std::string_view cp936) {
    return Cp936ToUtf8(cp936);
}

constexpr std::string_view kUsage =
    "Usage: ravur [FILE] [--reference REF]... [--lang zh|en]\n"
    "       ravur --info [--json] [SEARCH] [TABLES] [--reference REF]... FILE...\n"
    "       ravur --check [--json] [SEARCH] [TABLES] FILE...\n"
    "       ravur --export OUT [SEARCH] [TABLES] [--reference REF]... FILE...\n"
    "       ravur --convert OUT.bsa [SEARCH] [TABLES] FILE...\n"
    "       ravur --init FOLDER\n"
    "  SEARCH: --peaks N [--excursion DB] [--separation FRACTION]\n"
    "  TABLES: [--limit NAME] [--transducer NAME] [--av-transducer NAME]\n"
    "  The options stand in any order; \"--\" before a FILE whose name begins with\n"
    "  a dash.\n"
    "\n"
    "Ravur shows EMI receiver measurements: receiver text files (.bsa), the\n"
    "receiver's files of 18-byte or 26-byte records, and the exports of other\n"
    "receivers (semicolon trace exports, delimited tables).\n"
    "\n"
    "  --info FILE...\n"
    "                open each FILE and print a summary of what it holds, its\n"
    "                final-test rows with limits and margins, and the verdict with\n"
    "                its grounds; of several files a block each, beginning\n"
    "                \"file: FILE\"\n"
    "  --check FILE...\n"
    "                print the verdict of each FILE on a line: PASS, FAIL with the\n"
    "                worst row, UNKNOWN (why), or none (why)\n"
    "  --json        with --info or --check: one JSON object per file, a line each\n"
    "  --export OUT FILE...\n"
    "                write the report of FILE to OUT: .bmp, .png or .pdf; or its\n"
    "                traces and final-test rows to OUT.csv\n"
    "  --convert OUT FILE...\n"
    "                save FILE as a receiver text file OUT\n"
    "                of several files, OUT is a pattern in which {name} stands for\n"
    "                the file's name without folder and extension: reports/{name}.pdf\n"
    "  --peaks N     first fill each final-test list with the N peaks of its trace\n"
    "                nearest the limit (1 to 100); the quasi-peak list then holds the\n"
    "                main (peak) trace's levels against the quasi-peak limit\n"
    "  --excursion DB\n"
    "                with --peaks: a peak stands at least DB dB above the higher of\n"
    "                the dips either side of it (default 6)\n"
    "  --separation FRACTION\n"
    "                with --peaks: two peaks lie at least FRACTION of the frequency\n"
    "                axis apart, in log f on a logarithmic axis (0 to 1, default 0.02)\n"
    "  --limit NAME  judge by the limit standard NAME of sysdata (as the settings list\n"
    "                it) instead of the file's own limit lines or the chosen standard;\n"
    "                the settings are not changed\n"
    "  --transducer NAME, --av-transducer NAME\n"
    "                the PK/QP (.tdr) or AV (.atd) transducer table of sysdata in\n"
    "                place of the chosen one; its factors are added to the levels of\n"
    "                a record file or an import whose levels are raw\n"
    "  --reference REF\n"
    "                lay the scan of REF (any file Ravur opens) over the measurement,\n"
    "                up to four times: in the window and the report's graph; --info\n"
    "                prints where the measurement differs most from each\n"
    "  --lang zh|en  the language of the window, and of the report of --export\n"
    "                (Chinese unless en is given); in the window, without it, the one\n"
    "                chosen in the window before, else the system's\n"
    "  --init FOLDER prepare FOLDER as a working folder: its sysdata with the shipped\n"
    "                limit standards; of the files there, only a standard as an\n"
    "                earlier version shipped it is replaced\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "The verdict judges every final-test row and every point of the scan against the\n"
    "limit: PASS, FAIL, UNKNOWN (something not judged or not measured may be over),\n"
    "or none (nothing to judge by); a row fails when its margin, rounded to 0.001 dB,\n"
    "is above 0.000, and so does a point of the scan.\n"
    "\n"
    "Exit status: 2 a usage mistake; else 1 when a file cannot be read or written;\n"
    "else, for --check, 3 when a file is FAIL or UNKNOWN, 5 when one is CONDITIONAL\n"
    "PASS or CONDITIONAL FAIL, 4 when one is none; else 0.\n"
    "\n"
    "The settings and standards are those of sysdata in the current folder; where it\n"
    "has none, those of the user's folder $XDG_DATA_HOME/ravur (~/.local/share/ravur),\n"
    "which the window prepares when it first starts in a folder without sysdata; where\n"
    "that has none either, the command line reads the standards the program installed.\n";

constexpr std::string_view kLanguageOption = "--lang";

// Takes the language of a "--lang" at argv[i]; false, told on `err`, for another word
// than zh or en, or a second one.
bool TakeLanguage(int argc, char** argv, int& i, std::string& into, std::ostream& err) {
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    if (!into.empty() || (value != "zh" && value != "en")) {
        err << "ravur: --lang takes zh or en\n";
        return false;
    }
    into = std::string(value);
    ++i;
    return true;
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

// The cells of a list's worst row, or "none".
std::string WorstRow(const std::optional<FinalTestRow>& row) {
    if (!row)
        return "none";
    std::string out;
    for (const std::string& cell : row->cells) {
        if (!out.empty())
            out += ' ';
        out += cell;
    }
    return out;
}

constexpr std::string_view kReferenceOption = "--reference";

// Takes the file of a "--reference" at argv[i]; false, told on `err`, when there is
// none or it would be one too many.
bool TakeReference(int argc, char** argv, int& i, std::vector<std::string>& into,
                   std::ostream& err) {
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        err << "ravur: --reference takes a measurement file to compare with\n";
        return false;
    }
    if (into.size() >= kMaxReferenceScans) {
        err << "ravur: at most " << kMaxReferenceScans << " references (--reference) at once\n";
        return false;
    }
    into.emplace_back(argv[++i]);
    return true;
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SignedFixed(double value, int decimals) {
    const std::string text = FormatFixed(value, decimals);
    return text[0] == '-' ? text : "+" + text;
}

// A whole argument that is a finite decimal number, or nothing.
std::optional<double> Number(std::string_view text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

// Writes `text` and makes sure it reached its file: output that is lost (a full disk,
// a closed pipe) must not end in a status that says all went well. One line on `err`
// and false when it did not.
bool PrintChecked(std::ostream& out, std::ostream& err, std::string_view text) {
    errno = 0;
    out << text;
    out.flush();
    if (out)
        return true;
    const int error = errno;
    err << "ravur: cannot write the output";
    if (error != 0)
        err << ": " << std::strerror(error);
    err << '\n';
    return false;
}

std::string FileKindName(int fileKind, const DataStore& store) {
    // An import tells its own format; the readers of the receiver's files by the kind.
    const std::string& format = store.import.format;
    if (format == "semicolon trace export")
        return "trace export";
    if (!format.empty())
        return format;
    switch (fileKind) {
    case kFileRecords18:
        return "records 18";
    case kFileRecords26:
        return "records 26";
    case kFileReceiverText:
        return "receiver text";
    default:
        return "unknown";
    }
}

std::string DetectorName(int code) {
    switch (code) {
    case kDetectorAverage:
        return "average";
    case kDetectorQuasiPeak:
        return "quasi-peak";
    case kDetectorPeak:
        return "peak";
    case kDetectorPeakAverage:
        return "peak and average";
    default:
        return "";
    }
}

std::string MeasurementSummary(const MeasurementParams& p, const DataStore& store, int fileKind,
                               int replacedFinalTests) {
    std::string out;
    Line(out, "file kind", std::to_string(fileKind) + " (" + FileKindName(fileKind, store) + ")");
    // What an import of another receiver's export found beyond the records' fields.
    const ImportInfo& import = store.import;
    if (!import.format.empty()) {
        Line(out, "import", import.format);
        if (!import.frequencyUnit.empty())
            Line(out, "frequency unit", import.frequencyUnit);
        if (import.levelUnit == "dBm")
            Line(out, "level unit", "dBm, shown in dBµV (+107 dB)");
        else if (!import.levelUnit.empty())
            Line(out, "level unit", import.levelUnit);
        for (const std::string& name : import.unused)
            Line(out, "unused", name);
    }
    // Rows that could not be read, of whatever kind of file.
    if (import.skippedRows > 0)
        Line(out, "skipped rows", std::to_string(import.skippedRows));
    Line(out, "scan points", std::to_string(store.scanTrace.Size()));
    Line(out, "average points", std::to_string(store.avTrace.Size()));
    auto points = store.scanTrace.Points();
    Line(out, "first frequency",
         points.empty() ? std::string() : FormatFixed(points.front().freq, 3));
    Line(out, "last frequency",
         points.empty() ? std::string() : FormatFixed(points.back().freq, 3));
    Line(out, "start frequency", FormatFixed(p.startFreq, 6));
    Line(out, "stop frequency", FormatFixed(p.stopFreq, 6));
    Line(out, "frequency step", FormatFixed(p.freqStep, 6));
    for (int k = 0; k < 4; ++k) {
        if (!(p.rangeStart[k] > 0 || p.rangeStop[k] > 0 || p.rangeStep[k] > 0))
            continue;
        Line(out, "range " + std::to_string(k + 2),
             FormatFixed(p.rangeStart[k], 6) + " " + FormatFixed(p.rangeStop[k], 6) + " " +
                 FormatFixed(p.rangeStep[k], 6));
    }
    Line(out, "final-test QP rows", std::to_string(ListedRowCount(store.finalTests, 0)));
    Line(out, "final-test AV rows", std::to_string(ListedRowCount(store.finalTests, 1)));
    // What the records have no place of their own for is told.
    const std::size_t sameFrequency = store.scanTrace.Replaced() + store.avTrace.Replaced();
    if (sameFrequency > 0)
        Line(out, "points dropped",
             std::to_string(sameFrequency) +
                 " of a frequency equal in single precision to another's (the later level kept)");
    if (replacedFinalTests > 0)
        out += "final tests: replaced " + std::to_string(replacedFinalTests) +
               " rows of the file by the peak search\n";
    Line(out, "limit name", Text(GetTextField(store.namesInForce.limitName)));
    Line(out, "limit points", std::to_string(TablePointCount(store.limits.limitFreq)));
    Line(out, "transducer name", Text(GetTextField(store.namesInForce.transducerName)));
    const TestHeader& h = store.testHeader;
    Line(out, "operator", Text(GetTextField(h.operatorName)));
    Line(out, "testorgan", Text(GetTextField(h.testorgan)));
    Line(out, "eut", Text(GetTextField(h.eut)));
    Line(out, "testplace", Text(GetTextField(h.testplace)));
    Line(out, "testtime", Text(GetTextField(h.testtime)));
    Line(out, "ttime", Text(GetTextField(h.ttime)));
    Line(out, "remark", Text(GetTextField(h.remark)));
    const std::string detector = DetectorName(h.detector);
    Line(out, "detector",
         std::to_string(h.detector) + (detector.empty() ? "" : " (" + detector + ")"));
    // The final-test rows as the results bar lists them, their columns named first.
    const Judgement judgement = JudgeMeasurement(store);
    out += "rows: list index frequency(MHz) level limit margin\n";
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : judgement.rows[column]) {
            out += column == 0 ? "QP" : "AV";
            for (const std::string& cell : row.cells) {
                out += ' ';
                out += cell;
            }
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            out += '\n';
        }
    }
    Line(out, "verdict", VerdictWord(judgement.verdict));
    Line(out, "verdict reason", ReasonText(judgement));
    for (const auto& [name, value] : GroundsLines(judgement))
        Line(out, name, value);
    Line(out, "worst QP", WorstRow(judgement.worstRow[0]));
    Line(out, "worst AV", WorstRow(judgement.worstRow[1]));
    return out;
}

namespace {

// The kind of an output name by its extension, lower case and without the dot; empty
// when the name has none.
std::string Extension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

std::optional<BatchCommand> ParseBatchArguments(int argc, char** argv, std::ostream& err) {
    BatchCommand b;
    FileCommand& c = b.options;
    std::optional<std::string_view> action;
    std::optional<int> count;
    std::optional<double> excursion, separation;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (onlyFiles || a.size() < 2 || a[0] != '-') {
            b.files.emplace_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
        } else if (a == "--info" || a == "--check" || a == "--export" || a == "--convert") {
            if (action) {
                err << "ravur: one action at a time, not both " << *action << " and " << a << '\n';
                return std::nullopt;
            }
            action = a;
            if (a == "--export" || a == "--convert") {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                    err << "ravur: " << a << " takes an output file and a measurement file\n";
                    return std::nullopt;
                }
                c.out = argv[++i];
            }
        } else if (a == "--json") {
            c.json = true;
        } else if (a == "--peaks") {
            int n = 0;
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            const char* end = value + std::strlen(value);
            const auto r = std::from_chars(value, end, n);
            if (count || r.ec != std::errc() || r.ptr != end || n < 1 || n > kMaxPeaks) {
                err << "ravur: --peaks takes a number of peaks from 1 to " << kMaxPeaks << '\n';
                return std::nullopt;
            }
            count = n;
            ++i;
        } else if (a == "--excursion" || a == "--separation") {
            const bool isExcursion = a == "--excursion";
            std::optional<double>& into = isExcursion ? excursion : separation;
            const std::optional<double> v = Number(i + 1 < argc ? argv[i + 1] : "");
            const bool fits = v && *v >= 0 && (isExcursion || *v <= 1);
            if (into || !fits) {
                err << "ravur: " << a
                    << (isExcursion ? " takes a number of dB, 0 or more\n"
                                    : " takes a fraction of the frequency axis from 0 to 1\n");
                return std::nullopt;
            }
            into = v;
            ++i;
        } else if (a == "--limit") {
            if (c.limit || i + 1 >= argc || argv[i + 1][0] == '\0') {
                err << "ravur: --limit takes the name of a limit standard of sysdata\n";
                return std::nullopt;
            }
            c.limit = std::string(argv[++i]);
        } else if (a == "--transducer" || a == "--av-transducer") {
            std::optional<std::string>& into = a == "--transducer" ? c.transducer : c.avTransducer;
            if (into || i + 1 >= argc || argv[i + 1][0] == '\0') {
                err << "ravur: " << a << " takes the name of "
                    << (a == "--transducer" ? "a PK/QP" : "an AV") << " transducer of sysdata\n";
                return std::nullopt;
            }
            into = std::string(argv[++i]);
        } else if (a == kReferenceOption) {
            if (!TakeReference(argc, argv, i, c.references, err))
                return std::nullopt;
        } else if (a == kLanguageOption) {
            if (!TakeLanguage(argc, argv, i, c.language, err))
                return std::nullopt;
        } else {
            err << "ravur: unknown option " << a << '\n';
            return std::nullopt;
        }
    }
    if (!action) {
        err << "ravur: the options go with --info, --check, --export or --convert\n";
        return std::nullopt;
    }
    b.action = *action == "--info"     ? BatchCommand::Info
               : *action == "--check"  ? BatchCommand::Check
               : *action == "--export" ? BatchCommand::Export
                                       : BatchCommand::Convert;
    if ((excursion || separation) && !count) {
        err << "ravur: --excursion and --separation go with --peaks\n";
        return std::nullopt;
    }
    if (count) {
        PeakSearchSettings search;
        search.count = *count;
        search.excursion = excursion.value_or(search.excursion);
        search.separation = separation.value_or(search.separation);
        c.peaks = search;
    }
    if (b.files.empty()) {
        err << "ravur: " << *action
            << (c.out.empty() ? " takes one or more measurement files\n"
                              : " takes an output file and a measurement file\n");
        return std::nullopt;
    }
    if (c.json && b.action != BatchCommand::Info && b.action != BatchCommand::Check) {
        err << "ravur: --json goes with --info or --check\n";
        return std::nullopt;
    }
    const std::string ext = Extension(c.out);
    if (b.action == BatchCommand::Export && ext != "bmp" && ext != "png" && ext != "pdf" &&
        ext != "csv") {
        err << "ravur: cannot write " << c.out
            << ": the name must end in .bmp, .png, .pdf or .csv\n";
        return std::nullopt;
    }
    if (b.action == BatchCommand::Convert &&
        (ext == "bmp" || ext == "png" || ext == "pdf" || ext == "csv")) {
        err << "ravur: --convert writes receiver text, not ." << ext
            << ": a report or a CSV is written by --export\n";
        return std::nullopt;
    }
    // A reference is only ever drawn: the receiver text and the CSV hold the
    // measurement alone.
    if (!c.references.empty() && (b.action == BatchCommand::Convert || ext == "csv")) {
        err << "ravur: --reference does not go with "
            << (ext == "csv" ? "a CSV export" : "--convert")
            << ": references are drawn in the window and the report (.bmp, .png, .pdf)\n";
        return std::nullopt;
    }
    // Every file's output is known, and its own, before anything is written.
    if (!c.out.empty()) {
        if (b.files.size() > 1 && c.out.find("{name}") == std::string::npos) {
            err << "ravur: " << *action
                << " of several files takes a pattern with {name} in it, such as "
                   "reports/{name}.pdf\n";
            return std::nullopt;
        }
        std::set<std::string> outputs;
        for (const std::string& file : b.files) {
            if (!outputs.insert(OutputFor(c.out, file)).second) {
                err << "ravur: two files would be written to " << OutputFor(c.out, file) << '\n';
                return std::nullopt;
            }
        }
    }
    return b;
}

} // namespace

std::string OutputFor(const std::string& pattern, const std::string& file) {
    std::string name = FileName(file);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::string out = pattern;
    constexpr std::string_view kName = "{name}";
    for (std::size_t at = out.find(kName); at != std::string::npos;
         at = out.find(kName, at + name.size()))
        out.replace(at, kName.size(), name);
    return out;
}

std::optional<BatchCommand> ParseBatchCommand(int argc, char** argv, std::ostream& err) {
    // Every usage mistake is one line with the way to the help at its end.
    std::ostringstream said;
    std::optional<BatchCommand> b = ParseBatchArguments(argc, argv, said);
    if (!b) {
        std::string line = said.str();
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        err << line << " (see ravur --help)\n";
    }
    return b;
}

bool IsBatchCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            return false;
        if (a == "--info" || a == "--check" || a == "--export" || a == "--convert")
            return true;
    }
    return false;
}

std::optional<FileCommand> ParseFileCommand(int argc, char** argv, bool withOutput,
                                            std::ostream& err) {
    std::optional<BatchCommand> b = ParseBatchCommand(argc, argv, err);
    if (!b)
        return std::nullopt;
    const bool hasOutput = b->action == BatchCommand::Export || b->action == BatchCommand::Convert;
    if (b->files.size() != 1 || hasOutput != withOutput) {
        err << "ravur: " << argv[1]
            << (withOutput ? " takes an output file and a measurement file\n"
                           : " takes one file name\n");
        return std::nullopt;
    }
    FileCommand c = b->options;
    c.out = OutputFor(c.out, b->files[0]);
    c.file = b->files[0];
    return c;
}

std::optional<WindowCommand> ParseWindowCommand(int argc, char** argv, std::ostream& err) {
    WindowCommand c;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == kReferenceOption) {
            if (!TakeReference(argc, argv, i, c.references, err))
                return std::nullopt;
            continue;
        }
        if (a == kLanguageOption) {
            if (!TakeLanguage(argc, argv, i, c.language, err))
                return std::nullopt;
            continue;
        }
        // "--" lets the file's name begin with a dash; a second file is not looked at.
        if (a == "--" && !haveFile) {
            if (i + 1 < argc) {
                c.file = argv[++i];
                haveFile = true;
            }
            continue;
        }
        if (!haveFile) {
            c.file = std::string(a);
            haveFile = true;
        }
    }
    return c;
}

bool OpenReferencesForCommand(const FileCommand& command, const MeasurementParams& params,
                              ReferenceScans& into, std::ostream& err) {
    for (const std::string& path : command.references) {
        ReferenceScan scan;
        const OpenResult r = OpenReferenceScan(path, params, scan);
        if (!r.opened) {
            err << "ravur: cannot open reference " << path << ": " << r.error << '\n';
            return false;
        }
        scan.name = FileName(path);
        into.Add(std::move(scan));
    }
    return true;
}

std::string ReferenceSummary(const ReferenceScan& reference, const DataStore& store) {
    std::string out;
    Line(out, "reference", reference.name);
    Line(out, "reference points", std::to_string(reference.scanTrace.Size()));
    Line(out, "reference average points", std::to_string(reference.avTrace.Size()));
    const auto points = reference.scanTrace.Points();
    Line(out, "reference first frequency",
         points.empty() ? std::string() : FormatFixed(points.front().freq, 3));
    Line(out, "reference last frequency",
         points.empty() ? std::string() : FormatFixed(points.back().freq, 3));
    const ReferenceComparison c = CompareWithReference(store.scanTrace, reference.scanTrace);
    Line(out, "reference compared points", std::to_string(c.compared));
    auto where = [](const std::optional<ReferenceDifference>& d) {
        return d ? SignedFixed(d->difference, 3) + " dB at " + FormatFixed(d->freq, 3) + " MHz"
                 : std::string("none");
    };
    Line(out, "largest difference", where(c.largest));
    Line(out, "smallest difference", where(c.smallest));
    return out;
}

bool OpenForCommand(const FileCommand& command, const std::string& workingFolder,
                    MeasurementParams& params, DataStore& store, OpenResult& opened,
                    std::ostream& err, int* replacedFinalTests) {
    // Each file is opened and judged as it would be alone: nothing of a file before it
    // in the same command (its limit lines, units, final tests, peaks) reaches it.
    params = MeasurementParams{};
    store = DataStore{};
    const StartUpFailures startUp = RunSettingsStartUp(params, store, workingFolder);
    // A standard named on the command line takes the place of the settings' one, which
    // then plays no part in the command. The settings' one that cannot be read is said,
    // and the command goes on as the window does: a receiver text file brings its own.
    if (startUp.limitStandard && !command.limit)
        err << "ravur: cannot read limit standard " << Cp936ToUtf8(startUp.limitStandard->name)
            << ": " << startUp.limitStandard->reason << '\n';
    // Transducers named on the command line are the choice for this command: the open
    // puts them in force, and applies them where a file's levels are raw.
    const struct {
        TableKind kind;
        const std::optional<std::string>& name;
        const char* what;
    } transducers[] = {{kPkQpTransducer, command.transducer, "transducer"},
                       {kAvTransducer, command.avTransducer, "AV transducer"}};
    for (const auto& t : transducers) {
        if (!t.name) {
            for (const TableLoadFailure& failure : startUp.transducers)
                if (failure.kind == t.kind)
                    err << "ravur: cannot read " << t.what << " " << Cp936ToUtf8(failure.name)
                        << ": " << failure.reason << '\n';
            continue;
        }
        const std::optional<std::string> name = Utf8ToCp936(*t.name);
        std::optional<TableLoadFailure> unreadable;
        if (!name || !ChooseTransducer(workingFolder, t.kind, *name, params, store, &unreadable)) {
            if (unreadable)
                err << "ravur: cannot read " << t.what << " " << *t.name << ": "
                    << unreadable->reason << '\n';
            else
                err << "ravur: " << NoSuchTableMessage(t.what, *t.name, workingFolder) << '\n';
            return false;
        }
    }
    opened = OpenMeasurementFileKeepingOnFailure(command.file, params, store);
    if (!opened.opened) {
        err << "ravur: cannot open " << command.file << ": " << opened.error << '\n';
        return false;
    }
    CompareFileLinesWithLibrary(workingFolder, store);
    if (command.limit) {
        const std::optional<std::string> name = Utf8ToCp936(*command.limit);
        std::optional<TableLoadFailure> unreadable;
        if (!name || !PutStandardInForce(workingFolder, *name, store, &unreadable)) {
            if (unreadable)
                err << "ravur: cannot read limit standard " << *command.limit << ": "
                    << unreadable->reason << '\n';
            else
                err << "ravur: "
                    << NoSuchTableMessage("limit standard", *command.limit, workingFolder) << '\n';
            return false;
        }
    }
    if (command.peaks) {
        // Asked for on the command line: the file's rows are replaced without a question.
        if (replacedFinalTests)
            *replacedFinalTests = FinalTestRowsFromFile(store);
        const FrequencyAxis axis{DisplayStartFreq(params), DisplayStopFreq(params),
                                 params.logFreqAxis == 1};
        FillFinalTestsFromPeaks(store, axis, *command.peaks);
    }
    return true;
}

int RunConvert(const FileCommand& command, const std::string& workingFolder,
               MeasurementParams& params, DataStore& store, std::ostream& err) {
    OpenResult opened;
    if (!OpenForCommand(command, workingFolder, params, store, opened, err))
        return 1;
    // The document's own save: the header the file came with, written safely.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (!WriteFileSafely(command.out, FormatReceiverText(params, store, local))) {
        err << "ravur: cannot write " << command.out << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

namespace {

// From this size of a measurement file on, the room of its CSV is set aside while it is
// read: its text is about 3/8 of the receiver text's bytes (a row of both levels for a
// line of each trace), more of an export's.
constexpr off_t kCsvReserveFrom = off_t{8} << 20;

// Sets aside the room the CSV of a large measurement file will take, on a thread of its
// own; none for a small file, or where no thread can be had.
std::jthread ReserveCsvRoom(SafeFileWriter& file, const std::string& input) {
    struct stat info {};
    if (UsableCpus() < kCsvWriterCpuFrom || ::stat(input.c_str(), &info) != 0 ||
        info.st_size < kCsvReserveFrom)
        return {};
    const auto bytes = static_cast<std::uint64_t>(info.st_size) / 8 * 3;
    try {
        return std::jthread([&file, bytes] { file.Reserve(bytes); });
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

int RunCsvExport(const FileCommand& command, const std::string& workingFolder,
                 MeasurementParams& params, DataStore& store, std::ostream& err) {
    // Written safely as it is formatted: a failed export leaves the old file as it was.
    // The temporary is made first, and room for the text set aside in it while the
    // measurement is read: the writes then only fill it in.
    SafeFileWriter file(command.out);
    bool written = file.Open();
    const int openError = errno;
    OpenResult opened;
    {
        std::optional<CpuKeptBusy> busy; // while the room is set aside
        std::jthread reserving;
        if (written && (reserving = ReserveCsvRoom(file, command.file)).joinable())
            busy.emplace();
        if (!OpenForCommand(command, workingFolder, params, store, opened, err))
            return 1;
    }
    errno = openError;
    if (written) {
        int writeError = 0;
        StreamCsv(store, [&](std::string_view piece) {
            file.Write(piece);
            if (!file.failed())
                return true;
            writeError = errno; // a full disk: no use formatting the rest
            return false;
        });
        if (writeError != 0)
            errno = writeError; // the reason Commit tells
        written = file.Commit();
    }
    if (!written) {
        err << "ravur: cannot write " << command.out << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

bool IsCsvName(std::string_view name) {
    return EndsWithIgnoringCase(name, ".csv");
}

int RunInfo(const std::string& path, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err,
            std::optional<PeakSearchSettings> peaks) {
    FileCommand command;
    command.file = path;
    command.peaks = peaks;
    return RunInfo(command, workingFolder, params, store, out, err);
}

int RunInfo(const FileCommand& command, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err) {
    OpenResult r;
    int replaced = 0;
    if (!OpenForCommand(command, workingFolder, params, store, r, err, &replaced))
        return 1;
    ReferenceScans references;
    if (!OpenReferencesForCommand(command, params, references, err))
        return 1;
    if (command.json)
        return PrintChecked(out, err,
                            InfoJson(command.file, params, store, r.fileKind, replaced, references))
                   ? 0
                   : 1;
    std::string text = MeasurementSummary(params, store, r.fileKind, replaced);
    for (std::size_t i = 0; i < references.Size(); ++i)
        text += ReferenceSummary(references[i], store);
    return PrintChecked(out, err, text) ? 0 : 1;
}

namespace {

int RunCommandLineActions(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // Memory that runs out (or a thread that cannot be started) anywhere in a command
    // is one line and a failure, not an abort; the open says which file it was.
    try {
        return RunCommandLineActions(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        err << "ravur: not enough memory\n";
    } catch (const std::system_error& e) {
        err << "ravur: cannot start a thread: " << e.what() << '\n';
    }
    return 1;
}

namespace {

int RunCommandLineActions(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2)
        return -1;
    std::string_view first = argv[1];
    if ((first == "--help" || first == "-h" || first == "--version") && argc > 2) {
        err << "ravur: " << first << " takes nothing after it (see ravur --help)\n";
        return 2;
    }
    if (first == "--help" || first == "-h")
        return PrintChecked(out, err, kUsage) ? 0 : 1;
    if (first == "--version")
        return PrintChecked(out, err, "Ravur " + std::string(kVersion) + "\n") ? 0 : 1;
    // An action on files, its options in any order.
    if (IsBatchCommand(argc, argv)) {
        const std::optional<BatchCommand> c = ParseBatchCommand(argc, argv, err);
        if (!c)
            return 2;
        return RunBatchCommand(*c, CommandLineWorkingFolder(), gParams, gStore, out, err,
                               WantsProgress(err));
    }
    if (first == "--init") {
        if (argc != 3) {
            err << "ravur: --init takes one folder\n";
            return 2;
        }
        std::string error;
        std::vector<std::string> said;
        const bool prepared = InitWorkingFolder(argv[2], said, error);
        for (const std::string& line : said)
            out << line << '\n';
        if (!prepared) {
            err << "ravur: cannot prepare " << argv[2] << ": " << error << '\n';
            return 1;
        }
        return 0;
    }
    if (first.size() > 1 && first[0] == '-' && first != "--" && first != kReferenceOption &&
        first != kLanguageOption) {
        err << "ravur: unknown option " << first << " (see ravur --help)\n";
        return 2;
    }
    // The window: its references are checked before the window system is loaded.
    if (!ParseWindowCommand(argc, argv, err))
        return 2;
    return -1;
}

} // namespace

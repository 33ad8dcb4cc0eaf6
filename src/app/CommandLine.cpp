#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/SettingsStartUp.h"
#include "panels/FinalTestRows.h"
#include "platform/Cp936.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/Globals.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/TextField.h"

namespace {

constexpr std::string_view kVersion = "1.0";

void Line(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += '\n';
}

int CountFinalTests(const FinalTestTable& t, int column) {
    int n = 0;
    for (int i = 0; i < kFinalTestRows; ++i)
        if (t.finalTestFreq[i][column] > 0.0f)
            ++n;
    return n;
}

std::string Text(std::string_view cp936) {
    return Cp936ToUtf8(cp936);
}

// Writes `text` and makes sure it reached its file: output that is lost (a full disk,
// a closed pipe) must not end in a status that says all went well. One line on `err`
// and false when it did not.
bool Print(std::ostream& out, std::ostream& err, std::string_view text) {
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

constexpr std::string_view kUsage =
    "Usage: ravur [FILE]\n"
    "       ravur --info FILE\n"
    "       ravur --export OUT FILE\n"
    "\n"
    "Ravur shows EMI receiver measurements: receiver text files (.bsa) and the\n"
    "receiver's files of 18-byte or 26-byte records.\n"
    "\n"
    "  --info FILE   open FILE and print a summary of what it holds\n"
    "  --export OUT FILE\n"
    "                write the report of FILE to OUT: .bmp, .png or .pdf\n"
    "  --help        show this help\n"
    "  --version     show the version\n";

} // namespace

std::string MeasurementSummary(const MeasurementParams& p, const DataStore& store, int fileKind) {
    std::string out;
    Line(out, "file kind", std::to_string(fileKind));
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
    Line(out, "final-test QP rows", std::to_string(CountFinalTests(store.finalTests, 0)));
    Line(out, "final-test AV rows", std::to_string(CountFinalTests(store.finalTests, 1)));
    Line(out, "limit name", Text(GetTextField(p.limitName)));
    Line(out, "limit points", std::to_string(TablePointCount(store.limits.limitFreq)));
    Line(out, "transducer name", Text(GetTextField(p.transducerName)));
    const TestHeader& h = store.testHeader;
    Line(out, "operator", Text(GetTextField(h.operatorName)));
    Line(out, "testorgan", Text(GetTextField(h.testorgan)));
    Line(out, "eut", Text(GetTextField(h.eut)));
    Line(out, "testplace", Text(GetTextField(h.testplace)));
    Line(out, "testtime", Text(GetTextField(h.testtime)));
    Line(out, "ttime", Text(GetTextField(h.ttime)));
    Line(out, "remark", Text(GetTextField(h.remark)));
    Line(out, "detector", std::to_string(h.detector));
    // The final-test rows as the results bar lists them.
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : FinalTestRows(store, column)) {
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
    return out;
}

int RunInfo(const std::string& path, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err) {
    RunSettingsStartUp(params, store, workingFolder);
    OpenResult r = OpenMeasurementFile(path, params, store);
    if (!r.opened) {
        err << "ravur: cannot open " << path << ": " << r.error << '\n';
        return 1;
    }
    return Print(out, err, MeasurementSummary(params, store, r.fileKind)) ? 0 : 1;
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2)
        return -1;
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h")
        return Print(out, err, kUsage) ? 0 : 1;
    if (first == "--version")
        return Print(out, err, "Ravur " + std::string(kVersion) + "\n") ? 0 : 1;
    if (first == "--info") {
        if (argc != 3) {
            err << "ravur: --info takes one file name\n";
            return 2;
        }
        return RunInfo(argv[2], CurrentDirectory(), gParams, gStore, out, err);
    }
    if (first.size() > 1 && first[0] == '-' && first != "--") {
        err << "ravur: unknown option " << first << " (see ravur --help)\n";
        return 2;
    }
    return -1;
}

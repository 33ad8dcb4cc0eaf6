// The judgement on the command line: each file of a command judged alone, transducers
// named for a command, the JSON's margins, the statuses of several files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"
#include "cli/WorkingFolder.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/TestSupport.h"

namespace {

// A working folder with the shipped standards and two transducer tables, whose settings
// choose class B at the mains port.
struct Lab {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    Lab() {
        std::vector<std::string> said;
        std::string error;
        EXPECT_TRUE(InitWorkingFolder(folder, said, error)) << error;
        WriteFileBytes(SysdataPath(folder, "LISN10.tdr"),
                       "limitfilename=LISN10\nid=0 freq=0.009 level=10\nid=1 freq=30 level=10\n");
        // Up to 10 MHz only.
        WriteFileBytes(SysdataPath(folder, "SHORT.tdr"),
                       "limitfilename=SHORT\nid=0 freq=0.1 level=1\nid=1 freq=10 level=3\n");
        MeasurementParams chosen{};
        DataStore scratch;
        applyDefaults(chosen, scratch.testHeader);
        SetTextField(chosen.limitName, "CISPR32B-CE");
        saveParamFile(chosen, folder);
    }
    int Run(std::vector<std::string> args, std::string& out, std::string& err) {
        std::vector<char*> argv;
        static char name[] = "ravur";
        argv.push_back(name);
        for (std::string& a : args)
            argv.push_back(a.data());
        std::ostringstream o, e;
        const std::optional<BatchCommand> command =
            ParseBatchCommand(static_cast<int>(argv.size()), argv.data(), e);
        if (!command) {
            err = e.str();
            return 2;
        }
        MeasurementParams params{};
        DataStore store;
        const int status = RunBatchCommand(*command, folder, params, store, o, e, false);
        out = o.str();
        err = e.str();
        return status;
    }
    std::string Out(std::vector<std::string> args, int want = 0) {
        std::string out, err;
        EXPECT_EQ(Run(std::move(args), out, err), want) << err;
        return out;
    }
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file with limit lines of its own does not judge the one after it: every command of
// several files gives each file what it gives it alone, in either order.
TEST(JudgementCommand, EachFileOfACommandIsJudgedAlone) {
    Lab lab;
    // Own lines 20 dB under class B, which its rows fail; the other file carries none.
    const std::string own = lab.dir.File("own.bsa");
    WriteFileBytes(own,
                   "detector:2\nfreq:1 lev:30\ntablefreq:1 tablelev:40\n"
                   "limitfilename:LOW\nlimitfreq:0.15 limitlev:36\nlimitfreq:30 limitlev:36\n");
    const std::string plain = lab.dir.File("plain.bsa");
    WriteFileBytes(plain, "detector:2\nfreq:1 lev:30\ntablefreq:1 tablelev:40\n");
    const std::string csv = lab.dir.File("{name}.csv"), bsa = lab.dir.File("out-{name}.bsa");
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"--check"},
                                               {"--check", "--json"},
                                               {"--info"},
                                               {"--info", "--json"},
                                               {"--export", csv},
                                               {"--convert", bsa}}) {
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : std::string()));
        auto run = [&](std::vector<std::string> files) {
            std::vector<std::string> args = command;
            args.insert(args.end(), files.begin(), files.end());
            std::string out, err;
            const int status = lab.Run(args, out, err);
            // What was written, or printed, of the plain file.
            if (command[0] == "--export")
                out = ReadFileBytes(lab.dir.File("plain.csv"));
            if (command[0] == "--convert")
                out = ReadFileBytes(lab.dir.File("out-plain.bsa"));
            return std::pair{status, out};
        };
        const auto alone = run({plain});
        const auto after = run({own, plain});
        const auto before = run({plain, own});
        EXPECT_TRUE(Has(after.second, alone.second)) << after.second;
        EXPECT_TRUE(Has(before.second, alone.second)) << before.second;
        // Only --check tells the verdict in its status: the file with its own lines fails.
        EXPECT_EQ(after.first, command[0] == "--check" ? 3 : 0);
    }
    EXPECT_EQ(lab.Out({"--check", own, plain}, 3),
              own + ": FAIL worst QP +4.000 dB at 1.000 MHz\n" + plain + ": PASS\n");
}

// A transducer named for a command corrects the levels of an import, is named with what
// it did, and a conversion writes the corrected levels with the table's points, which the
// converted file then holds as its receiver's.
TEST(JudgementCommand, ATransducerNamedForTheCommandCorrectsAnImport) {
    Lab lab;
    const std::string csv = lab.dir.File("scan.csv");
    WriteFileBytes(csv, "Frequency [MHz],Peak [dBuV]\n1,20\n20,21\n29,22\n");
    std::string info = lab.Out({"--info", "--transducer", "LISN10", csv});
    // Named at the decade in the middle of the scan, in log f.
    EXPECT_TRUE(Has(info, "transducer: LISN10 applied, +10.0 dB at 10 MHz\n")) << info;
    EXPECT_TRUE(Has(info, "scan worst QP: -26.000 dB at 1.000 MHz (level 30.000, limit 56.000"))
        << info;
    EXPECT_TRUE(Has(lab.Out({"--info", csv}), "transducer: none\n"));

    const std::string converted = lab.dir.File("scan.bsa");
    lab.Out({"--convert", converted, "--transducer", "LISN10", csv});
    const std::string text = ReadFileBytes(converted);
    EXPECT_TRUE(Has(text, "freq:1 lev:30\r\n")) << text;
    EXPECT_TRUE(Has(text, "tdrfilename:LISN10\r\ntdrfreq:0.009 tdrlev:10.000\r\n")) << text;
    info = lab.Out({"--info", converted});
    EXPECT_TRUE(Has(info, "transducer: LISN10: in the levels (the receiver's)\n")) << info;
    EXPECT_TRUE(Has(info, "(level 30.000, limit 56.000")) << info;

    // A table that stops short of the scan leaves the rest as read, and a pass open.
    info = lab.Out({"--info", "--transducer", "SHORT", csv});
    EXPECT_TRUE(Has(info, "verdict: UNKNOWN\nverdict reason: transducer SHORT does not cover "
                          "20-29 MHz\n"))
        << info;
    EXPECT_TRUE(
        Has(info, "transducer: SHORT applied, +3.0 dB at 10 MHz; does not cover 20-29 MHz\n"))
        << info;

    // A file that states its levels corrected takes none.
    const std::string field = lab.dir.File("field.csv");
    WriteFileBytes(field, "Frequency [MHz],Peak [dBuV/m]\n1,20\n2,21\n3,22\n");
    info = lab.Out({"--info", "--transducer", "LISN10", field});
    EXPECT_TRUE(Has(info, "transducer: LISN10 not applied: the file's levels are in dBµV/m\n"))
        << info;

    std::string out, err;
    EXPECT_EQ(lab.Run({"--info", "--transducer", "NONE", csv}, out, err), 1);
    EXPECT_TRUE(Has(err, "no transducer \"NONE\"")) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(lab.Run({"--info", "--av-transducer", csv}, out, err), 2);
}

// The JSON gives a row's margin as the list shows it, which the verdict goes by, beside
// the exact value: a consumer testing margin > 0 agrees with the verdict.
TEST(JudgementCommand, TheJsonMarginIsTheListedOne) {
    Lab lab;
    const std::string file = lab.dir.File("edge.bsa");
    // 56.0004 against the flat 56 of class B at 1 MHz: over by 0.0004, listed 0.000.
    WriteFileBytes(file, "detector:2\nfreq:1 lev:30\ntablefreq:1 tablelev:56.0004\n");
    const nlohmann::json o = nlohmann::json::parse(lab.Out({"--check", "--json", file}));
    EXPECT_EQ(o["verdict"], "PASS");
    EXPECT_EQ(o["worst"]["margin"].get<double>(), 0.0);
    EXPECT_NEAR(o["worst"]["exactMargin"].get<double>(), 0.0004, 1e-5);
    EXPECT_EQ(o["rule"], "a row fails when its margin, rounded to 0.001 dB, is above 0.000");
    EXPECT_EQ(o["limitSource"]["text"], "CISPR32B-CE (library)");
}

// One status for a command of several files: 1 when one cannot be read, else 3 when one
// fails or cannot be judged, else 4 when one has nothing to judge by, else 0.
TEST(JudgementCommand, TheStatusOfSeveralFiles) {
    Lab lab;
    const std::string pass = lab.dir.File("pass.bsa"), fail = lab.dir.File("fail.bsa"),
                      none = lab.dir.File("none.bsa"), gone = lab.dir.File("gone.bsa");
    WriteFileBytes(pass, "detector:2\nfreq:1 lev:30\n");
    WriteFileBytes(fail, "detector:2\nfreq:1 lev:30\ntablefreq:1 tablelev:60\n");
    WriteFileBytes(none, "detector:2\nfreq:100 lev:30\n"); // above the mains band
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{pass}, 0},       {{pass, none}, 4},       {{none, fail}, 3},
        {{fail, pass}, 3}, {{pass, gone, fail}, 1}, {{none}, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        std::string out, err;
        EXPECT_EQ(lab.Run(args, out, err), c.status) << out << err;
    }
    EXPECT_EQ(lab.Out({"--check", none}, 4),
              none + ": none (the file's frequencies lie outside the limit)\n");
}

} // namespace

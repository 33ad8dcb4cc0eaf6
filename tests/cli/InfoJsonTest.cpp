#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

using nlohmann::json;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Fixed(const json& number, int decimals) {
    return number.is_null() ? "nan" : FormatFixed(number.get<double>(), decimals);
}

// The JSON names what the text prints: every line of --info is found again from it,
// and every stored single-precision number reads back as that same float.
TEST(InfoJson, GivesWhatTheInfoPrintsAndTheStoredNumbersExactly) {
    TempDir dir;
    WriteFileBytes(dir.File("nolimit.bsa"), "freq:1 lev:40\nfreq:2.5 lev:41.25\n");
    for (const std::string& file :
         {SamplePath("sample.bsa"), FixturePath("realdata/test_2.DAT"),
          FixturePath("imports/analyser-trace.csv"), dir.File("nolimit.bsa")}) {
        SCOPED_TRACE(file);
        MeasurementParams params{};
        DataStore store;
        FileCommand command;
        command.file = file;
        std::ostringstream text, err;
        ASSERT_EQ(RunInfo(command, dir.path(), params, store, text, err), 0) << err.str();
        command.json = true;
        std::ostringstream line;
        ASSERT_EQ(RunInfo(command, dir.path(), params, store, line, err), 0) << err.str();
        const std::string info = text.str();
        ASSERT_EQ(line.str().find('\n'), line.str().size() - 1);
        const json o = json::parse(line.str());

        EXPECT_EQ(o["file"], file);
        EXPECT_TRUE(Has(info, "file kind: " + std::to_string(o["fileKind"].get<int>()) + " (" +
                                  o["kind"].get<std::string>() + ")\n"));
        const json& main = o["traces"]["main"];
        EXPECT_TRUE(Has(info, "scan points: " + std::to_string(main["points"].get<int>()) + "\n"));
        EXPECT_TRUE(Has(
            info, "average points: " + std::to_string(o["traces"]["average"]["points"].get<int>()) +
                      "\n"));
        EXPECT_TRUE(Has(info, "first frequency: " + Fixed(main["firstFrequency"], 3) + "\n"));
        EXPECT_EQ(main["firstFrequency"].get<float>(), store.scanTrace.Points().front().freq);
        EXPECT_EQ(main["lastFrequency"].get<float>(), store.scanTrace.Points().back().freq);
        const json& range = o["ranges"][0];
        EXPECT_TRUE(Has(info, "start frequency: " + Fixed(range["start"], 6) + "\n"));
        EXPECT_EQ(range["step"].get<double>(),
                  double{params.freqStep}); // a copy: the record is packed
        EXPECT_TRUE(Has(info, "detector: " + std::to_string(o["detector"]["code"].get<int>())));
        for (const char* field : {"operator", "eut", "testplace", "remark"})
            EXPECT_TRUE(
                Has(info, std::string(field) + ": " + o["header"][field].get<std::string>() + "\n"))
                << field;
        EXPECT_TRUE(Has(info, "limit name: " + o["limit"]["name"].get<std::string>() + "\n"));
        // The rows, as the text lists them, and their numbers as the lists hold them.
        std::string rows;
        for (const char* list : {"QP", "AV"}) {
            const int column = std::string(list) == "QP" ? 0 : 1;
            for (const json& row : o["finalTests"][list]) {
                const int index = row["index"].get<int>();
                rows += std::string(list) + " " + std::to_string(index) + " " +
                        Fixed(row["frequency"], 3) + " " + Fixed(row["level"], 3);
                if (!row["limit"].is_null())
                    rows += " " + Fixed(row["limit"], 3) + " " + Fixed(row["margin"], 3);
                rows += "\n";
                EXPECT_EQ(row["frequency"].get<float>(),
                          FinalTestAt(std::as_const(store.finalTests), index, column).freq);
                EXPECT_EQ(row["level"].get<float>(),
                          FinalTestAt(std::as_const(store.finalTests), index, column).level);
            }
        }
        EXPECT_TRUE(Has(info, "rows: list index frequency(MHz) level limit margin\n" + rows +
                                  "verdict: " + o["verdict"].get<std::string>() + "\n"))
            << rows;
        EXPECT_EQ(o["unused"].size(), store.import.unused.size());
    }
}

TEST(InfoJson, SeveralFilesAreJsonLinesAndCheckGivesTheVerdict) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    WriteFileBytes(dir.File("nolimit.bsa"), "freq:1 lev:40\n");
    const std::string sample = SamplePath("sample.bsa");
    const struct {
        BatchCommand::Action action;
        int status;
        std::vector<std::string> verdicts;
    } cases[] = {
        {BatchCommand::Info, 1, {"FAIL", "none"}},
        {BatchCommand::Check, 1, {"FAIL", "none"}},
    };
    for (const auto& c : cases) {
        BatchCommand command;
        command.action = c.action;
        command.options.json = true;
        command.files = {sample, dir.File("missing.bsa"), dir.File("nolimit.bsa")};
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunBatchCommand(command, folder, params, store, out, err, false), c.status);
        std::istringstream lines(out.str());
        std::vector<json> objects;
        for (std::string line; std::getline(lines, line);)
            objects.push_back(json::parse(line));
        ASSERT_EQ(objects.size(), 2u) << out.str();
        EXPECT_EQ(objects[0]["file"], sample);
        EXPECT_EQ(objects[1]["file"], dir.File("nolimit.bsa"));
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(objects[i]["verdict"], c.verdicts[i]);
        // The worst row of both lists, with its list, and no limit as null.
        const json& worst = objects[0]["worst"];
        EXPECT_EQ(worst["list"], "AV");
        EXPECT_EQ(worst["frequency"].get<float>(), 0.33f);
        EXPECT_EQ(FormatFixed(worst["margin"].get<double>(), 3), "1.439");
        EXPECT_TRUE(objects[1]["worst"].is_null());
        EXPECT_TRUE(Has(err.str(), "cannot open " + dir.File("missing.bsa")));
    }
}

} // namespace

// A window started where there is no sysdata: it keeps its settings in the folder it
// was given, and the first start in the user's folder says where that is, once.
#include <filesystem>
#include <QApplication>
#include <QTest>

#include "app/CMainFrame.h"
#include "cli/WorkingFolder.h"
#include "ShellTestSupport.h"

namespace {

using UserFolderStartTest = ShellTest;

TEST_F(UserFolderStartTest, TheFirstStartInTheUsersFolderSaysWhereItIsAndUsesIt) {
    // The current folder is an empty one, as a desktop launcher's is.
    std::filesystem::remove(folder_ + "/sysdata");
    const std::string user = dir_.File("home/.local/share/ravur");
    const std::string failed =
        "当前文件夹中没有 sysdata 文件夹，无法建立工作文件夹 " + user + "，设置将不会被保存。";
    const struct {
        const char* name;
        std::string user;
        bool prepared;
        std::string error;
        std::vector<std::string> said;
    } cases[] = {
        {"first start",
         user,
         true,
         "",
         {"当前文件夹中没有 sysdata 文件夹。Ravur 的设置和限值标准保存在 " + user +
          "/sysdata 中；在含有 sysdata 文件夹的文件夹中启动时，使用该文件夹中的设置和限值标准。"}},
        {"a later start", user, false, "", {}},
        {"a folder that could not be prepared", user, false, "cannot make it", {failed}},
        {"no home folder",
         "",
         false,
         "no home",
         {"当前文件夹中没有 sysdata 文件夹，也找不到用户的主文件夹，设置将不会被保存。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(user);
        WindowWorkingFolder folder{c.error.empty() ? user : folder_, c.user, c.prepared, c.error};
        if (c.error.empty()) {
            std::string error;
            std::vector<std::string> said;
            ASSERT_TRUE(InitWorkingFolder(user, said, error)) << error;
        }
        messages_.texts.clear();
        gParams = MeasurementParams{};
        app_ = std::make_unique<CRavurApp>(settingsFile_);
        app_->UseWorkingFolder(folder);
        ASSERT_TRUE(app_->InitInstance());
        EXPECT_EQ(workingDirectory, folder.folder);
        CMainFrame* frame = app_->GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QApplication::processEvents();
        EXPECT_EQ(messages_.texts, c.said);

        // The settings the window changed are kept in its working folder; the current
        // one gets no sysdata.
        frame->Command(kIdLevelTopDown)->trigger();
        frame->close();
        app_.reset();
        EXPECT_FALSE(FileExists(folder_ + "/sysdata"));
        MeasurementParams stored{};
        if (c.error.empty()) {
            ASSERT_GT(readParamFile(stored, user), 0u);
            EXPECT_EQ(+stored.levelTop, 90.0);
        } else {
            EXPECT_EQ(readParamFile(stored, user), 0u);
        }
    }
}

} // namespace

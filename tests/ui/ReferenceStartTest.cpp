// References named on the command line, and the two commands of the file menu.
#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/CMainFrame.h"
#include "graph/CRavurView.h"
#include "ShellTestSupport.h"

namespace {

using ReferenceStartTest = ShellTest;

TEST_F(ReferenceStartTest, TheWindowOpensWithItsReferencesAndTheMenuHandlesThem) {
    app_ = std::make_unique<CRavurApp>(settingsFile_);
    const QString before = QString::fromStdString(SamplePath("conducted26.dat"));
    ASSERT_TRUE(app_->InitInstance(SampleCopy("m.bsa"), {before, SampleCopy("ref.bsa")}));
    CRavurView* view = app_->GetView();
    ASSERT_EQ(view->References().Size(), 2u);
    EXPECT_EQ(view->References()[0].name, "conducted26.dat");
    EXPECT_EQ(view->References()[1].name, "ref.bsa");
    EXPECT_EQ(view->References()[1].scanTrace.Size(), 5970u);
    EXPECT_TRUE(app_->StartError().isEmpty());

    CMainFrame* frame = app_->GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    view->SetReferenceDialog([&] { return before; });
    ASSERT_NE(frame->Command(kIdFileOpenReference), nullptr);
    frame->Command(kIdFileOpenReference)->trigger();
    EXPECT_EQ(view->References().Size(), 3u);
    frame->Command(kIdFileClearReferences)->trigger();
    EXPECT_TRUE(view->References().Empty());
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(ReferenceStartTest, AReferenceThatCannotBeOpenedEndsTheStartWithItsReason) {
    app_ = std::make_unique<CRavurApp>(settingsFile_);
    const QString missing = QString::fromStdString(dir_.File("missing.bsa"));
    EXPECT_FALSE(app_->InitInstance(SampleCopy("m.bsa"), {missing}));
    EXPECT_EQ(app_->StartError(),
              QStringLiteral("cannot open reference %1: No such file or directory").arg(missing));
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0].rfind("无法打开文件 " + missing.toStdString() + "：", 0), 0u);
    EXPECT_EQ(app_->GetMainFrame(), nullptr);
}

} // namespace

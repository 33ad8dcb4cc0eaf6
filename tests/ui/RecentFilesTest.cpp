#include <cstdio>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "record/CRavurDoc.h"
#include "record/TextField.h"
#include "ShellTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// The items of the file menu's recent-file group, as shown.
Lines RecentItems(CMainFrame* frame) {
    Lines items;
    QMenu* file = frame->menuBar()->actions().at(0)->menu();
    for (QAction* a : file->actions()) {
        const QString text = a->text();
        if (a->isVisible() &&
            (text.startsWith(QLatin1Char('&')) || text == QString::fromUtf8("最近文件")))
            items.push_back(text.toStdString() + (a->isEnabled() ? "" : " (grayed)"));
    }
    return items;
}

std::string Entry(int n, const QString& path) {
    return "&" + std::to_string(n) + " " + QDir::toNativeSeparators(path).toStdString();
}

class RecentFilesTest : public ShellTest {
  protected:
    QStringList Stored() const {
        QSettings settings(settingsFile_, QSettings::IniFormat);
        QStringList paths;
        for (int i = 1; i <= 5; ++i) {
            const QString p =
                settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
            if (!p.isEmpty())
                paths << p;
        }
        return paths;
    }
};

TEST_F(RecentFilesTest, FileOnTheCommandLineIsOpenedAndEntersTheList) {
    const QString a = SampleCopy("a.bsa");
    CRavurApp& app = Start(a);
    ASSERT_TRUE(started_);
    EXPECT_EQ(gStore.scanTrace.Size(), 5970u);
    EXPECT_EQ(app.GetDocument()->GetPathName(), a);
    EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(), "Ravur - a.bsa");
    EXPECT_EQ(app.RecentFiles().Entries(), QStringList{a});
    EXPECT_EQ(RecentItems(app.GetMainFrame()), (Lines{Entry(1, a)}));
    EXPECT_EQ(Stored(), QStringList{a});

    // The next start shows it without opening anything.
    app_.reset();
    gStore = DataStore{};
    CRavurApp& again = Start();
    EXPECT_EQ(gStore.scanTrace.Size(), 0u);
    EXPECT_EQ(RecentItems(again.GetMainFrame()), (Lines{Entry(1, a)}));
}

TEST_F(RecentFilesTest, FileOnTheCommandLineThatCannotBeOpenedEndsTheProgram) {
    Start(QString::fromStdString(dir_.File("missing.bsa")));
    EXPECT_FALSE(started_);
    EXPECT_EQ(app_->GetMainFrame(), nullptr);
    EXPECT_EQ(messages_.texts.size(), 1u); // the document's own message
    EXPECT_TRUE(app_->RecentFiles().Entries().isEmpty());
    EXPECT_TRUE(Stored().isEmpty());
}

// A file named on the command line is opened into settings already restored: the
// start-up's defaults must not overwrite the scan range and the header it brought.
TEST_F(RecentFilesTest, AFileOnTheCommandLineKeepsItsOwnRangeAndHeader) {
    WriteFileBytes(dir_.File("radiated.dat"), ReadFileBytes(SamplePath("radiated18.dat")));
    CRavurApp& app = Start(QString::fromStdString(dir_.File("radiated.dat")));
    ASSERT_TRUE(started_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
    QApplication::processEvents();
    EXPECT_FALSE(app.GetMainFrame()->FirstPaintPending());
    EXPECT_EQ(+gParams.startFreq, 30.0);
    EXPECT_EQ(+gParams.stopFreq, 229.5);

    Start(SampleCopy("a.bsa"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->GetMainFrame()));
    QApplication::processEvents();
    EXPECT_EQ(GetTextField(gStore.testHeader.eut), "PSU-65W");
    EXPECT_EQ(+gParams.freqStep, double(0.005f));
}

TEST_F(RecentFilesTest, OpenCommandDoesNotEnterTheList) {
    const QString a = SampleCopy("a.bsa");
    const std::string empty = dir_.File("empty.bsa");
    WriteFileBytes(empty, "startfreq:0.15 endfreq:30 freqstep:0.005\n");
    CRavurApp& app = Start(a);
    app.GetDocument()->SetDialogs({[&empty] { return QString::fromStdString(empty); },
                                   [](const QString&) { return QString(); }});
    app.GetMainFrame()->Command(kIdFileOpen)->trigger();
    EXPECT_EQ(gStore.scanTrace.Size(), 0u); // the other file is open
    EXPECT_EQ(app.RecentFiles().Entries(), QStringList{a});
    EXPECT_EQ(Stored(), QStringList{a});
}

TEST_F(RecentFilesTest, KeepsTheFourNewestFirstWithoutRepeats) {
    CRavurApp& app = Start();
    EXPECT_EQ(RecentItems(app.GetMainFrame()), (Lines{"最近文件 (grayed)"}));
    QStringList f;
    for (const char* name : {"a.bsa", "b.bsa", "c.bsa", "d.bsa", "e&f.bsa"})
        f << SampleCopy(name);

    const struct {
        int open;
        QStringList expected;
    } steps[] = {
        {0, {f[0]}},
        {1, {f[1], f[0]}},
        {2, {f[2], f[1], f[0]}},
        {3, {f[3], f[2], f[1], f[0]}},
        {4, {f[4], f[3], f[2], f[1]}}, // the oldest drops off
        {2, {f[2], f[4], f[3], f[1]}}, // an entry opened again moves up
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(app.OpenDocumentFile(f[step.open]));
        EXPECT_EQ(app.RecentFiles().Entries(), step.expected);
        EXPECT_EQ(Stored(), step.expected);
    }
    // An ampersand in a name shows as itself, not as a mnemonic.
    QString shown = f[4];
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    EXPECT_EQ(RecentItems(app.GetMainFrame()),
              (Lines{Entry(1, f[2]), Entry(2, shown), Entry(3, f[3]), Entry(4, f[1])}));
}

TEST_F(RecentFilesTest, ChoosingAnEntryOpensItAndAGoneFileLeavesTheList) {
    const QString a = SampleCopy("a.bsa");
    const QString b = SampleCopy("b.bsa");
    CRavurApp& app = Start();
    ASSERT_TRUE(app.OpenDocumentFile(a));
    ASSERT_TRUE(app.OpenDocumentFile(b));
    QMenu* file = app.GetMainFrame()->menuBar()->actions().at(0)->menu();
    const auto choose = [file](const std::string& text) {
        for (QAction* action : file->actions())
            if (action->isVisible() && action->text().toStdString() == text) {
                action->trigger();
                return true;
            }
        return false;
    };

    gStore = DataStore{};
    ASSERT_TRUE(choose(Entry(2, a)));
    EXPECT_EQ(gStore.scanTrace.Size(), 5970u);
    EXPECT_EQ(app.GetDocument()->GetPathName(), a);
    EXPECT_EQ(app.RecentFiles().Entries(), (QStringList{a, b}));

    std::remove(b.toStdString().c_str());
    ASSERT_TRUE(choose(Entry(2, b)));
    EXPECT_EQ(app.RecentFiles().Entries(), QStringList{a});
    EXPECT_EQ(Stored(), QStringList{a});
    EXPECT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(RecentItems(app.GetMainFrame()), (Lines{Entry(1, a)}));
}

} // namespace

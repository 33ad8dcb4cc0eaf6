// The window follows the file it shows: rewritten in place or replaced under its name,
// the file is read again with the view as the engineer left it; a file caught while it
// cannot be read leaves the data on screen. The switch of the 查看 menu is kept in the
// program's settings.
#include <cstdio>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "app/CMainFrame.h"
#include "graph/CRavurView.h"
#include "platform/FileWatch.h"
#include "record/CRavurDoc.h"
#include "ShellTestSupport.h"

namespace {

// Far longer than any change takes to be told: a test waits for what it expects, never
// for a time.
constexpr int kPatience = 20000;

// Waits until the level at 0.2 MHz is `level`: the file written last has been read. (A
// burst of writing that the machine stretched may be told twice, so the next signal
// alone might still be the one before.)
bool ReadAgainWith(float level) {
    return QTest::qWaitFor([level] { return gStore.scanTrace.Find(0.2f) == level; }, kPatience);
}

// The sample scan with the level at 0.2 MHz (60.48 in the sample) set to `level`.
std::string SampleWithLevel(const std::string& level) {
    std::string bytes = ReadFileBytes(SamplePath("sample.bsa"));
    const std::string line = "freq:0.2 lev:60.48";
    const std::size_t at = bytes.find(line);
    EXPECT_NE(at, std::string::npos);
    return bytes.replace(at, line.size(), "freq:0.2 lev:" + level);
}

class FileReloadTest : public ShellTest {
  protected:
    CRavurApp& StartOnWatchedFile() {
        path_ = SampleCopy("watched.bsa");
        CRavurApp& app = Start(path_);
        EXPECT_TRUE(started_);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
        QApplication::processEvents();
        return app;
    }
    std::string Path() const { return path_.toStdString(); }
    // Writes the file anew in place, as a receiver's software saving over it does.
    void WriteInPlace(const std::string& bytes) const { WriteFileBytes(Path(), bytes); }
    // Writes a new file beside it and renames it over the old one, as safe saves do.
    void Replace(const std::string& bytes) const {
        const std::string temporary = Path() + ".part";
        WriteFileBytes(temporary, bytes);
        ASSERT_EQ(std::rename(temporary.c_str(), Path().c_str()), 0);
    }
    static float LevelAt02() { return gStore.scanTrace.Find(0.2f).value_or(-1000.0f); }

    QString path_;
};

TEST_F(FileReloadTest, ReadsTheFileAgainInPlaceAndAfterARenameKeepingTheView) {
    CRavurApp& app = StartOnWatchedFile();
    CRavurView* view = app.GetView();
    CRavurDoc* doc = app.GetDocument();
    ASSERT_EQ(LevelAt02(), 60.48f);

    // The view as the engineer left it: zoomed, another level range, the marker on a
    // point with a delta reference elsewhere.
    view->OnZoom();
    const Rect plot = view->plotRect;
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(plot.left + 20, plot.top + 30));
    QTest::mouseMove(view, QPoint(plot.left + 300, plot.top + 250));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                        QPoint(plot.left + 300, plot.top + 250));
    ASSERT_EQ(view->zoomed, 1);
    view->OnLevelTopUp();
    view->OnMarker();
    view->repaint();
    view->scanMarkerFreq = 0.2f;
    view->scanMarkerLevel = 60.48f;
    QTest::keyClick(view, Qt::Key_D);
    QTest::keyClick(view, Qt::Key_Right);
    const float zoomStart = view->zoomStartFreq, zoomStop = view->zoomStopFreq;
    const double top = gParams.levelTop, bottom = gParams.levelBottom;
    const float markerFreq = view->scanMarkerFreq;
    ASSERT_EQ(markerFreq, 0.205f);

    struct Step {
        const char* what;
        bool rename;
        const char* level;
    } steps[] = {
        {"rewritten in place", false, "71.5"},
        {"replaced by a rename", true, "72.5"},
        {"rewritten in place after the rename", false, "73.5"},
        {"replaced again", true, "74.5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.rename)
            Replace(SampleWithLevel(s.level));
        else
            WriteInPlace(SampleWithLevel(s.level));
        ASSERT_TRUE(ReadAgainWith(std::stof(s.level)));
        EXPECT_EQ(view->zoomed, 1);
        EXPECT_EQ(view->zoomStartFreq, zoomStart);
        EXPECT_EQ(view->zoomStopFreq, zoomStop);
        EXPECT_EQ(+gParams.levelTop, top);
        EXPECT_EQ(+gParams.levelBottom, bottom);
        EXPECT_EQ(view->markerOn, 1);
        EXPECT_EQ(view->scanMarkerFreq, markerFreq);
        EXPECT_EQ(view->scanMarkerLevel, *gStore.scanTrace.Find(markerFreq));
        EXPECT_EQ(view->deltaMarkerOn, 1);
        EXPECT_EQ(view->deltaMarkerFreq, 0.2f);
        // The title says when.
        const QString title = app.GetMainFrame()->windowTitle();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ravur - watched\\.bsa \\(已刷新 "
                                                      "\\d\\d:\\d\\d:\\d\\d\\)$"))
                        .match(title)
                        .hasMatch())
            << title.toStdString();
    }
    EXPECT_TRUE(messages_.texts.empty());

    // Another file opened: its title carries no reload time, and that file is followed.
    const QString other = SampleCopy("other.bsa");
    ASSERT_TRUE(app.OpenDocumentFile(other));
    EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(), "Ravur - other.bsa");
    EXPECT_EQ(doc->Watch().Path(), other);
    // A new document keeps the data but follows no file.
    app.OnFileNew();
    EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(), "Ravur - 无标题");
    EXPECT_TRUE(doc->Watch().Path().isEmpty());
    EXPECT_TRUE(doc->ShownPath().isEmpty());
}

TEST_F(FileReloadTest, AFileThatCannotBeReadNowKeepsTheDataAndIsReadAtItsNextChange) {
    CRavurApp& app = StartOnWatchedFile();
    CRavurDoc* doc = app.GetDocument();
    const std::string sample = ReadFileBytes(SamplePath("sample.bsa"));
    const std::string header = sample.substr(0, sample.find("scandata:"));
    const std::string records = ReadFileBytes(SamplePath("radiated18.dat"));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"momentarily empty", ""},
        {"the header written, no point yet", header},
        {"records cut in the middle of one", records.substr(0, 18 * 3 + 7)},
    };
    int version = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy told(&doc->Watch(), &FileWatch::changed);
        const float before = LevelAt02();
        WriteInPlace(c.bytes);
        ASSERT_TRUE(told.wait(kPatience));
        EXPECT_EQ(LevelAt02(), before);
        EXPECT_FALSE(gStore.scanTrace.Empty());
        EXPECT_TRUE(messages_.texts.empty());

        // Written in full: read again.
        const std::string level = std::to_string(80 + ++version) + ".25";
        WriteInPlace(SampleWithLevel(level));
        ASSERT_TRUE(ReadAgainWith(std::stof(level)));
    }
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(FileReloadTest, TheSwitchStopsTheReloadAndIsKeptInTheSettings) {
    {
        CRavurApp& app = StartOnWatchedFile();
        CRavurDoc* doc = app.GetDocument();
        QAction* autoReload = app.GetMainFrame()->Command(kIdAutoReload);
        ASSERT_NE(autoReload, nullptr);
        EXPECT_TRUE(autoReload->isCheckable());
        EXPECT_TRUE(autoReload->isChecked()); // on by default
        autoReload->trigger();
        EXPECT_FALSE(doc->AutoReload());
        EXPECT_EQ(QSettings(settingsFile_, QSettings::IniFormat)
                      .value(QStringLiteral("Settings/AutoReload")),
                  QVariant(false));

        // Off: a change is seen, but the data stay.
        QSignalSpy told(&doc->Watch(), &FileWatch::changed);
        QSignalSpy reloaded(doc, &CRavurDoc::reloaded);
        WriteInPlace(SampleWithLevel("90.5"));
        ASSERT_TRUE(told.wait(kPatience));
        EXPECT_EQ(reloaded.count(), 0);
        EXPECT_EQ(LevelAt02(), 60.48f);
        // On again: what it missed is read at once.
        autoReload->trigger();
        EXPECT_EQ(reloaded.count(), 1);
        EXPECT_EQ(LevelAt02(), 90.5f);
        autoReload->trigger(); // off for the next run
    }
    app_.reset();
    // The next run starts as the last one ended, whatever param.bin holds.
    CRavurApp& app = StartOnWatchedFile();
    EXPECT_FALSE(app.GetMainFrame()->Command(kIdAutoReload)->isChecked());
    EXPECT_FALSE(app.GetDocument()->AutoReload());
}

TEST_F(FileReloadTest, TheLevelRangeFitsTheDataFromTheViewMenu) {
    CRavurApp& app = StartOnWatchedFile();
    app.GetMainFrame()->Command(kIdFitLevelRange)->trigger();
    float highest = -1e9f, lowest = 1e9f;
    for (const SpectrumTrace* trace : {&gStore.scanTrace, &gStore.avTrace})
        for (const auto& p : trace->Points()) {
            highest = std::max(highest, p.level);
            lowest = std::min(lowest, p.level);
        }
    // The tightest 10 dB steps around every point (copies: the record is packed).
    const double top = gParams.levelTop, bottom = gParams.levelBottom;
    EXPECT_GE(top, highest);
    EXPECT_LT(top - 10, highest);
    EXPECT_LE(bottom, lowest);
    EXPECT_GT(bottom + 10, lowest);
    EXPECT_EQ(std::fmod(top, 10.0), 0.0);
    EXPECT_EQ(std::fmod(bottom, 10.0), 0.0);
}

} // namespace

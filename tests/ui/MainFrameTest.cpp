#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QWindow>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "graph/CRavurView.h"
#include "record/CRavurDoc.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "ShellTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

std::string Text(const QString& s) {
    return s.toStdString();
}

// The menu bar as the user sees it: each menu's title, then its visible items
// indented, with the accelerator bound to the item and "(grayed)" for a disabled one.
Lines MenuListing(QMenuBar* bar) {
    Lines lines;
    for (QAction* top : bar->actions()) {
        lines.push_back(Text(top->text()));
        for (QAction* item : top->menu()->actions()) {
            if (!item->isVisible())
                continue;
            if (item->isSeparator()) {
                lines.push_back("  ----");
                continue;
            }
            std::string line = "  " + Text(item->text());
            if (!item->shortcut().isEmpty())
                line += " [" + Text(item->shortcut().toString(QKeySequence::PortableText)) + "]";
            if (!item->isEnabled())
                line += " (grayed)";
            if (item->isCheckable())
                line += item->isChecked() ? " (checked)" : " (unchecked)";
            lines.push_back(line);
        }
    }
    return lines;
}

// The tool tip a button shows when the mouse rests on it; empty for none. A tip of
// our own is up first, so a button that shows nothing leaves it standing.
QString ShownToolTip(QWidget* button) {
    const QString none = QStringLiteral("(none)");
    const QPoint at = button->mapToGlobal(QPoint(1, 1));
    QToolTip::showText(at, none);
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), at);
    QApplication::sendEvent(button, &help);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text == none ? QString() : text;
}

// The toolbar: each button's tool tip as shown, "|" for a separator, "(disabled)" as
// needed.
Lines ToolBarListing(QToolBar* bar) {
    Lines lines;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            lines.push_back("|");
            continue;
        }
        std::string line = Text(ShownToolTip(bar->widgetForAction(a)));
        if (!a->isEnabled())
            line += " (disabled)";
        lines.push_back(line);
    }
    return lines;
}

const Lines kFileMenuHead = {
    "文件(&F)", "  打开(&O)...\tCtrl+O [Ctrl+O]", "  保存(&S)\tCtrl+S [Ctrl+S]", "  另存为(&A)...",
    "  ----",
};

Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Lines kFullMenu = Concat(kFileMenuHead, {
                                                  "  打开参考曲线...",
                                                  "  清除参考曲线",
                                                  "  ----",
                                                  "  打印(&P)...\tCtrl+P [Ctrl+P]",
                                                  "  打印预览",
                                                  "  打印设置(&R)...",
                                                  "  ----",
                                                  "  最近文件 (grayed)",
                                                  "  ----",
                                                  "  退出(&X)",
                                                  "设置(&S)",
                                                  "  测量设置(&C)",
                                                  "  峰值搜索",
                                                  "查看(&V)",
                                                  "  放大(&Z)",
                                                  "  还原(&R) (grayed)",
                                                  "  ----",
                                                  "  电平范围适合数据",
                                                  "  ----",
                                                  "  文件变化时自动刷新 (checked)",
                                                  "帮助(&H)",
                                                  "  关于 Ravur(&A)...",
                                                  "  ----",
                                                  "  语言 / Language",
                                              });

const Lines kFullToolBar = {"新建",
                            "打开",
                            "保存",
                            "|",
                            "剪切 (disabled)",
                            "复制",
                            "粘贴 (disabled)",
                            "|",
                            "打印",
                            "|",
                            "关于",
                            "|",
                            "",
                            "",
                            "",
                            "",
                            "|",
                            "",
                            " (disabled)",
                            "|",
                            ""};

using MainFrameTest = ShellTest;

TEST_F(MainFrameTest, IsAFixedWindowWithToolbarAndViewButNoStatusBar) {
    CRavurApp& app = Start();
    ASSERT_TRUE(started_);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->size(), QSize(950, 730));
    EXPECT_EQ(frame->minimumSize(), QSize(950, 730));
    EXPECT_EQ(frame->maximumSize(), QSize(950, 730));

    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(frame->findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(frame->centralWidget(), app.GetView());
    EXPECT_EQ(app.GetDocument()->View(), app.GetView());
    QToolBar* bar = frame->ToolBar();
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));
    // The folder current at the window's creation is the program's working folder.
    EXPECT_EQ(workingDirectory, folder_);
}

TEST_F(MainFrameTest, TitleIsTheProgramThenTheDocument) {
    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(Text(frame->windowTitle()), "Ravur - " + Text(app.GetDocument()->GetTitle()));
    for (const char* title : {"sample.bsa", "测量 1", "a[*]b", ""}) {
        app.GetDocument()->SetTitle(QString::fromUtf8(title));
        EXPECT_EQ(Text(frame->windowHandle()->title()), std::string("Ravur - ") + title);
    }
}

TEST_F(MainFrameTest, MenuHasEveryCommandInItsOrder) {
    CRavurApp& app = Start();
    EXPECT_EQ(MenuListing(app.GetMainFrame()->menuBar()), kFullMenu);
}

TEST_F(MainFrameTest, ToolbarHasItsButtonsWithToolTipsAndDisabledEditButtons) {
    CRavurApp& app = Start();
    QToolBar* bar = app.GetMainFrame()->ToolBar();
    // The level, zoom and marker buttons show no tool tip; restore is disabled until a
    // zoom is given.
    EXPECT_EQ(ToolBarListing(bar), kFullToolBar);
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << Text(a->toolTip());
        }
    }
}

TEST_F(MainFrameTest, ZoomAndRestoreFollowTheViewsZoomState) {
    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents(); // the first paint restores the settings
    QAction* zoom = frame->Command(kIdZoom);
    QAction* restore = frame->Command(kIdRestore);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(zoom->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    zoom->trigger();
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_EQ(app.GetView()->zoomArmed, 1);
    // A command added a second time is the same action; an unknown one has none.
    EXPECT_EQ(frame->AddCommand(kIdZoom), zoom);
    EXPECT_EQ(frame->AddCommand(12345), nullptr);
    frame->Command(kIdMarker)->trigger();
    EXPECT_EQ(app.GetView()->markerOn, 1);
    frame->Command(kIdLevelTopDown)->trigger();
    EXPECT_EQ(+gParams.levelTop, 90.0);
}

TEST_F(MainFrameTest, AcceleratorsAreBoundOnlyWhereACommandIsHandled) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    CMainFrame* frame = app.GetMainFrame();
    int openDialogs = 0;
    app.GetDocument()->SetDialogs({[&openDialogs] {
                                       ++openDialogs;
                                       return QString();
                                   },
                                   [](const QString&) { return QString(); }});
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    QSignalSpy titles(app.GetDocument(), &CRavurDoc::titleChanged);
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier); // new document
    EXPECT_EQ(titles.count(), 1);
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier); // the document's open
    EXPECT_EQ(openDialogs, 1);

    QList<QKeySequence> bound;
    for (QAction* a : frame->findChildren<QAction*>())
        bound += a->shortcuts();
    std::vector<std::string> keys;
    for (const QKeySequence& k : bound)
        keys.push_back(Text(k.toString(QKeySequence::PortableText)));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+C", "Ctrl+N", "Ctrl+O", "Ctrl+P", "Ctrl+S"}));
}

// The settings start-up runs once, at the first paint, from the folder that was
// current when the window was made; the view's first picture already has them.
TEST_F(MainFrameTest, FirstPaintRestoresTheSettingsOnceBeforeTheViewPaints) {
    MeasurementParams stored{};
    SetTextField(stored.limitName, "NOSUCH");
    SetTextField(stored.eut, "EUT-7");
    stored.logFreqAxis = 0;
    stored.levelTop = 80.0;
    saveParamFile(stored, folder_);

    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->FirstPaintPending());
    EXPECT_TRUE(messages_.texts.empty());

    double levelTopAtViewPaint = -1;
    struct PaintWatch final : QObject {
        double* seen;
        explicit PaintWatch(double* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && *seen < 0)
                *seen = gParams.levelTop;
            return false;
        }
    } watch(&levelTopAtViewPaint);
    app.GetView()->installEventFilter(&watch);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::qWait(50);
    EXPECT_FALSE(frame->FirstPaintPending());
    EXPECT_EQ(messages_.texts, (std::vector<std::string>{"打开限值标准文件失败"}));
    EXPECT_EQ(messages_.captions, (std::vector<std::string>{"Ravur"}));
    EXPECT_EQ(GetTextField(gParams.limitName), "");
    EXPECT_EQ(GetTextField(gParams.eut), "EUT-7");
    EXPECT_EQ(std::int32_t{gParams.logFreqAxis}, 1); // a copy: the record is packed
    EXPECT_EQ(levelTopAtViewPaint, 100.0);

    // Later paints and a second showing do not run it again.
    frame->hide();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->repaint();
    QTest::qWait(50);
    EXPECT_EQ(messages_.texts.size(), 1u);
    app.GetView()->removeEventFilter(&watch);
}

// Closing writes the settings however the window is closed, even when nothing changed,
// and what survives the defaults comes back at the next start.
TEST_F(MainFrameTest, ClosingWritesTheSettingsForTheNextStart) {
    WriteFileBytes(SysdataPath(folder_, "LIM.lmt"),
                   "limitfilename=LIM\nid=0 freq=0.15 level=66\nid=1 freq=30 level=60\n");
    // The start-up reads the transducers the settings name, as it reads the standard.
    WriteFileBytes(SysdataPath(folder_, "AVT.atd"), "limitfilename=AVT\nid=0 freq=0.15 level=1\n");
    MeasurementParams stored{};
    SetTextField(stored.limitName, "LIM");
    SetTextField(stored.avTransducerName, "AVT");
    SetTextField(stored.operatorName, "Zhang");
    SetTextField(stored.testorgan, "Lab");
    SetTextField(stored.eut, "PSU");
    SetTextField(stored.testplace, "Room");
    stored.rangeStart[2] = 300.0;
    saveParamFile(stored, folder_);

    const struct {
        const char* how;
        void (*close)(CMainFrame*);
    } ways[] = {
        {"close box", [](CMainFrame* f) { f->close(); }},
        {"退出(&X)", [](CMainFrame* f) { f->Command(kIdAppExit)->trigger(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        gParams = MeasurementParams{};
        gStore = DataStore{};
        CRavurApp& app = Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
        EXPECT_EQ(GetTextField(gParams.limitName), "LIM");
        EXPECT_EQ(gStore.limits.limitFreq[0], 0.15f);
        EXPECT_EQ(gStore.chosen.avTransducer.factor[0], 1.0f);
        std::remove(ParamFile().c_str());
        // A change during the run, so that the close has something to write.
        app.GetMainFrame()->Command(kIdLevelTopDown)->trigger();
        EXPECT_EQ(double{gParams.levelTop}, 90.0);

        way.close(app.GetMainFrame());
        EXPECT_FALSE(app.GetMainFrame()->isVisible());
        const std::string bytes = ReadFileBytes(ParamFile());
        ASSERT_EQ(bytes.size(), sizeof(MeasurementParams));
        EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(&gParams), sizeof gParams));
        app_.reset();

        MeasurementParams next{};
        loadParamFile(next, folder_);
        EXPECT_EQ(GetTextField(next.limitName), "LIM");
        EXPECT_EQ(GetTextField(next.avTransducerName), "AVT");
        EXPECT_EQ(GetTextField(next.operatorName), "Zhang");
        EXPECT_EQ(GetTextField(next.testorgan), "Lab");
        EXPECT_EQ(GetTextField(next.eut), "PSU");
        EXPECT_EQ(GetTextField(next.testplace), "Room");
        EXPECT_EQ(double{next.rangeStart[2]}, 300.0); // a copy: the record is packed
    }
    EXPECT_TRUE(messages_.texts.empty());
}

// Two windows on one working folder: each writes back at its close only what it changed
// during its run, so the one closed last keeps what the other saved. One that changed
// nothing writes nothing.
TEST_F(MainFrameTest, ClosingKeepsWhatAnotherWindowSavedMeanwhile) {
    MeasurementParams stored{};
    applyDefaults(stored, gStore.testHeader);
    SetTextField(stored.operatorName, "Zhang");
    SetTextField(stored.eut, "PSU");

    for (bool changeSomething : {false, true}) {
        SCOPED_TRACE(changeSomething ? "a window that changed the level axis"
                                     : "a window that changed nothing");
        saveParamFile(stored, folder_);
        gParams = MeasurementParams{};
        gStore = DataStore{};
        CRavurApp& app = Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
        ASSERT_EQ(GetTextField(gParams.operatorName), "Zhang");

        // Another window, started at the same time, saves a new operator and closes.
        MeasurementParams other{};
        readParamFile(other, folder_);
        SetTextField(other.operatorName, "Wang");
        other.levelTop = 120.0;
        saveParamFile(other, folder_);
        const std::string othersFile = ReadFileBytes(ParamFile());

        if (changeSomething)
            app.GetMainFrame()->Command(kIdLevelBottomUp)->trigger();
        app.GetMainFrame()->close();
        app_.reset();

        MeasurementParams after{};
        ASSERT_EQ(readParamFile(after, folder_), sizeof after);
        EXPECT_EQ(GetTextField(after.operatorName), "Wang");
        EXPECT_EQ(GetTextField(after.eut), "PSU");
        EXPECT_EQ(double{after.levelTop}, 120.0);
        if (changeSomething) {
            EXPECT_EQ(double{after.levelBottom}, 10.0);
        } else {
            EXPECT_TRUE(ReadFileBytes(ParamFile()) == othersFile) << "the file was written";
        }
    }
    EXPECT_TRUE(messages_.texts.empty());
}

// A settings file that cannot be written is told where the window writes it, at the
// start-up that writes a missing one back and at the close: "保存文件失败" with the
// file and why, in a box without a caption.
TEST_F(MainFrameTest, SettingsThatCannotBeWrittenAreTold) {
    CRavurApp& app = Start();
    {
        FileSizeLimit fullDisk(100);
        app.GetMainFrame()->RestoreSettingsNow();
    }
    const std::string failed = "保存文件失败\n" + ParamFile() + "：文件超出了允许的大小";
    EXPECT_EQ(messages_.texts, std::vector<std::string>{failed});
    EXPECT_EQ(messages_.captions, std::vector<std::string>{""});

    app.GetMainFrame()->Command(kIdLevelTopDown)->trigger(); // something for the close to write
    {
        FileSizeLimit fullDisk(100);
        app.GetMainFrame()->close();
    }
    EXPECT_EQ(messages_.texts, (std::vector<std::string>{failed, failed}));
    EXPECT_EQ(messages_.captions, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(FilesIn(folder_ + "/sysdata"), std::vector<std::string>{});
}

} // namespace

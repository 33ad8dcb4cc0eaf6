#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <string>

#include "app/AboutDialog.h"
#include "app/CMainFrame.h"
#include "app/ToolbarIcons.h"
#include "ShellTestSupport.h"

namespace {

std::string Text(const QString& s) {
    return s.toStdString();
}

int OpaqueIn(const QImage& image, int row) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += qAlpha(image.pixel(x, row)) != 0;
    return n;
}

TEST(ToolbarPictures, AreAllDrawnAtSixteenByFifteenAndAllDiffer) {
    std::vector<QImage> images;
    for (int i = 0; i < kToolbarPictureCount; ++i) {
        const QImage image = ToolbarImage(static_cast<ToolbarPicture>(i));
        EXPECT_EQ(image.size(), QSize(16, 15)) << i;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            opaque += OpaqueIn(image, y);
        EXPECT_GT(opaque, 12) << i;
        EXPECT_LT(opaque, 16 * 15) << i << ": a picture needs a transparent surround";
        for (std::size_t j = 0; j < images.size(); ++j)
            EXPECT_NE(image, images[j]) << i << " looks like " << j;
        images.push_back(image);
    }
}

// Two lines, rows 4 and 10; the arrow stands on or hangs from the line whose level its
// button moves and points the way the level goes.
TEST(ToolbarPictures, LevelArrowsSitAtTheLineTheyMoveAndPointItsWay) {
    const struct {
        ToolbarPicture picture;
        int firstRow, lastRow; // rows of the arrow
        int tipRow;
    } cases[] = {
        {ToolbarPicture::RaiseTop, 0, 3, 0},
        {ToolbarPicture::LowerTop, 5, 8, 8},
        {ToolbarPicture::RaiseBottom, 6, 9, 6},
        {ToolbarPicture::LowerBottom, 11, 14, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.picture));
        const QImage image = ToolbarImage(c.picture);
        for (int y = 0; y < 15; ++y) {
            if (y == 4 || y == 10)
                EXPECT_GE(OpaqueIn(image, y), 14) << "line at row " << y;
            else if (y < c.firstRow || y > c.lastRow)
                EXPECT_EQ(OpaqueIn(image, y), 0) << "row " << y;
            else
                EXPECT_GT(OpaqueIn(image, y), 0) << "row " << y;
        }
        // The tip is one pixel, with the head widening behind it.
        const int behind = c.tipRow == c.firstRow ? c.tipRow + 1 : c.tipRow - 1;
        EXPECT_EQ(OpaqueIn(image, c.tipRow), 1);
        EXPECT_EQ(OpaqueIn(image, behind), 3);
    }
}

TEST(StringTable, HoldsThePromptsAndToolTips) {
    const struct {
        int id;
        const char* text;
        const char* toolTip;
    } cases[] = {
        {57344, "Ravur", ""},
        {57345, "就绪", ""},
        {57600, "建立新文档\n新建", "新建"},
        {57601, "打开一个现有文档\n打开", "打开"},
        {57603, "保存活动文档\n保存", "保存"},
        {57607, "打印活动文档\n打印", "打印"},
        {57616, "打开该文档", ""},
        {57631, "打开该文档", ""},
        {57632, "删除被选对象\n删除", "删除"},
        {57635, "剪切被选对象并将其置于剪贴板上\n剪切", "剪切"},
        {57664, "显示程序信息，版本号和版权\n关于", "关于"},
        {57665, "退出应用程序；提示保存文档\n退出", "退出"},
        {59136, "扩展名", ""},
        {59141, "记录", ""},
        {59393, "显示或隐藏状态栏\n显隐状态栏", "显隐状态栏"},
        {57608, "", ""},
        {32771, "", ""},
        {32772, "", ""},
        {32780, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(StringTable(c.id)), c.text) << c.id;
        EXPECT_EQ(Text(CommandToolTip(c.id)), c.toolTip) << c.id;
    }
    EXPECT_EQ(Text(StringTable(128)), "Ravur\n\nRavur\n\n\nRavur.Document\nRavur Document");
}

TEST(Fonts, SubstitutesAndTheWindowFontAreInstalledOnce) {
    InstallApplicationFonts();
    const qsizetype song = QFont::substitutes(QString::fromUtf8("宋体")).size();
    const qsizetype verdana = QFont::substitutes(QStringLiteral("Verdana")).size();
    InstallApplicationFonts();
    EXPECT_EQ(QFont::substitutes(QString::fromUtf8("宋体")).size(), song);
    EXPECT_EQ(QFont::substitutes(QStringLiteral("Verdana")).size(), verdana);

    EXPECT_EQ(Text(QFontInfo(QFont(QString::fromUtf8("宋体"))).family()), "AR PL UMing CN");
    EXPECT_EQ(Text(QFontInfo(QFont(QStringLiteral("Verdana"))).family()), "DejaVu Sans");
    EXPECT_EQ(Text(QFontInfo(QApplication::font()).family()), "WenQuanYi Micro Hei");
}

TEST(Settings, LiveInTheUsersConfigurationUnderTheProfileNames) {
    const QString file = CRavurApp::DefaultSettingsFile();
    EXPECT_EQ(file, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Local AppWizard-Generated Applications/Ravur.conf"));
    // Test mode is on, so no test reaches the user's own settings.
    EXPECT_TRUE(file.contains(QStringLiteral("/.qttest/"))) << Text(file);
}

TEST(AboutBox, IsLaidOutInDialogUnitsOfItsFont) {
    InstallApplicationFonts();
    CAboutDialog dialog;
    EXPECT_EQ(Text(dialog.windowTitle()), "关于 Ravur");
    EXPECT_EQ(Text(QFontInfo(dialog.font()).family()), "AR PL UMing CN");
    EXPECT_EQ(dialog.font().pointSize(), 11);
    const QRect client = dialog.DialogUnitsToPixels(QRect(0, 0, 231, 102));
    EXPECT_EQ(dialog.minimumSize(), client.size());
    EXPECT_EQ(dialog.maximumSize(), client.size());

    auto* picture = dialog.findChild<QLabel*>(QStringLiteral("picture"));
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_TRUE(picture && version && ok);
    EXPECT_EQ(picture->geometry(), dialog.DialogUnitsToPixels(QRect(7, 7, 82, 31)));
    EXPECT_EQ(picture->pixmap().size(), QSize(143, 51));
    EXPECT_TRUE(picture->hasScaledContents());
    EXPECT_EQ(Text(version->text()), "Ravur 1.0 版");
    EXPECT_EQ(version->pos(), dialog.DialogUnitsToPixels(QRect(103, 21, 1, 1)).topLeft());
    EXPECT_EQ(Text(ok->text()), "确定");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), dialog.DialogUnitsToPixels(QRect(172, 8, 50, 17)));
    // Nothing overlaps and everything is inside.
    for (QWidget* w : {static_cast<QWidget*>(picture), static_cast<QWidget*>(version),
                       static_cast<QWidget*>(ok)})
        EXPECT_TRUE(client.contains(w->geometry())) << Text(w->objectName());
    EXPECT_FALSE(picture->geometry().intersects(version->geometry()));
    EXPECT_FALSE(version->geometry().intersects(ok->geometry()));
}

using ShellCommands = ShellTest;

TEST_F(ShellCommands, AboutShowsTheAboutBoxModallyOverTheMainWindow) {
    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    std::string caption;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        caption = Text(box->windowTitle());
        owner = box->parentWidget();
        QTest::keyClick(box, Qt::Key_Return); // the default button closes it
    });
    frame->Command(kIdAppAbout)->trigger();
    EXPECT_EQ(caption, "关于 Ravur");
    EXPECT_EQ(owner, frame);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ShellCommands, EveryToolbarCommandShowsItsPicture) {
    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    const struct {
        int id;
        ToolbarPicture picture;
    } cases[] = {
        {kIdFileNew, ToolbarPicture::NewDocument},
        {kIdFileOpen, ToolbarPicture::Open},
        {kIdFileSave, ToolbarPicture::Save},
        {kIdEditCut, ToolbarPicture::Cut},
        {kIdEditCopy, ToolbarPicture::Copy},
        {kIdEditPaste, ToolbarPicture::Paste},
        {kIdFilePrint, ToolbarPicture::Print},
        {kIdAppAbout, ToolbarPicture::About},
        {kIdLevelTopUp, ToolbarPicture::RaiseTop},
        {kIdLevelTopDown, ToolbarPicture::LowerTop},
        {kIdLevelBottomUp, ToolbarPicture::RaiseBottom},
        {kIdLevelBottomDown, ToolbarPicture::LowerBottom},
        {kIdZoom, ToolbarPicture::Zoom},
        {kIdRestore, ToolbarPicture::Restore},
        {kIdMarker, ToolbarPicture::Marker},
    };
    for (const auto& c : cases) {
        QAction* action = frame->AddCommand(c.id);
        ASSERT_NE(action, nullptr) << c.id;
        const QImage shown =
            action->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, ToolbarImage(c.picture)) << c.id;
    }
}

} // namespace

// The main window opens where it stood when it last closed, kept in the settings
// profile beside the recent-file list; a place on no screen now is not taken.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <string>

#include "app/CMainFrame.h"
#include "app/WindowPosition.h"
#include "ShellTestSupport.h"

namespace {

TEST(WindowPosition, APlaceCountsWhenEnoughOfTheTitleBarIsOnAScreen) {
    const QSize window(950, 730);
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 800)};
    struct Case {
        QPoint at;
        bool taken;
    } cases[] = {
        {{100, 80}, true},     {{-900, 80}, true}, // 50 pixels of the title bar on the left screen
        {{-910, 80}, false},                       // 40: nothing to take hold of
        {{2500, 900}, true},                       // on the right screen
        {{2500, 1000}, false},                     // below the right screen, whose foot is at 1000
        {{1000, 1075}, false}, // 5 pixels of the title bar at the foot of the left one
        {{1500, 1050}, true},  {{-5000, -5000}, false},
        {{400, -20}, false}, // the title bar above the top of every screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionOnAScreen(c.at, window, screens), c.taken)
            << c.at.x() << ", " << c.at.y();
    EXPECT_FALSE(PositionOnAScreen(QPoint(100, 80), window, {}));
}

class WindowPositionTest : public ShellTest {
  protected:
    void Keep(const QVariant& position) const {
        QSettings settings(settingsFile_, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/WindowPosition"), position);
    }
};

TEST_F(WindowPositionTest, TheWindowOpensWhereItClosedAtItsOwnSize) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint place = screen.topLeft() + QPoint(37, 21);
    CRavurApp& first = Start();
    ASSERT_TRUE(started_);
    first.GetMainFrame()->move(place);
    first.GetMainFrame()->close();
    {
        QSettings settings(settingsFile_, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("Settings/WindowPosition")).toPoint(), place);
        // The recent-file list lives in the same profile.
        EXPECT_TRUE(settings.allKeys().contains(QStringLiteral("Settings/WindowPosition")));
    }
    app_.reset();

    CRavurApp& second = Start();
    ASSERT_TRUE(started_);
    EXPECT_EQ(second.GetMainFrame()->pos(), place);
    EXPECT_EQ(second.GetMainFrame()->size(), QSize(CMainFrame::kWidth, CMainFrame::kHeight));
}

TEST_F(WindowPositionTest, APlaceOffEveryScreenOrUnreadableIsNotTaken) {
    CRavurApp& fresh = Start();
    ASSERT_TRUE(started_);
    const QPoint usual = fresh.GetMainFrame()->pos();
    app_.reset();

    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    const QVariant kept[] = {QPoint(screens.right() + 500, screens.top()),
                             QPoint(screens.left() - 5000, screens.bottom() + 5000),
                             QStringLiteral("not a place")};
    for (const QVariant& position : kept) {
        SCOPED_TRACE(position.toString().toStdString());
        Keep(position);
        CRavurApp& app = Start();
        ASSERT_TRUE(started_);
        EXPECT_EQ(app.GetMainFrame()->pos(), usual);
        app_.reset();
    }
}

} // namespace

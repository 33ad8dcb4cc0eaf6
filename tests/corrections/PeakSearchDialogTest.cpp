// The peak search dialog: its fields with their defaults, what OK tells when a list
// took fewer peaks than asked, and that Cancel changes nothing.

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <gtest/gtest.h>

#include "corrections/CPeakSearchDialog.h"
#include "corrections/DialogTestSupport.h"
#include "record/DataStore.h"
#include "support/FinalTests.h"

namespace {

bool HasLabel(const QWidget& dialog, const char* text) {
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(text))
            return true;
    return false;
}

TEST(PeakSearchDialog, ShowsTheFieldsWithTheirDefaultsAndTellsWhatTheLevelsAre) {
    CPeakSearchDialog dialog(PeakSearchSettings{});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("峰值搜索"));
    EXPECT_EQ(dialog.countField()->value(), 6);
    EXPECT_EQ(dialog.excursionField()->value(), 6.0);
    EXPECT_DOUBLE_EQ(dialog.separationField()->value(), 0.02);
    EXPECT_EQ(dialog.withinField()->text(), QStringLiteral("20"));
    for (const char* label : {"每个列表的峰值数", "最小峰值偏移(dB)", "最小间隔(频率轴的比例)"})
        EXPECT_TRUE(HasLabel(dialog, label)) << label;
    const QString note = dialog.note()->text();
    EXPECT_TRUE(note.contains(QStringLiteral("峰值检波")) &&
                note.contains(QStringLiteral("准峰值限值")))
        << note.toStdString();

    // Other values are what Settings() says; the defaults button brings the defaults back.
    dialog.countField()->setValue(3);
    dialog.excursionField()->setValue(10);
    dialog.separationField()->setValue(0.1);
    dialog.withinField()->clear();
    const std::optional<PeakSearchSettings> s = dialog.Settings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->excursion, 10.0);
    EXPECT_DOUBLE_EQ(s->separation, 0.1);
    EXPECT_FALSE(s->within);
    ClickButton(dialog, "defaults");
    EXPECT_EQ(dialog.countField()->value(), 6);
    EXPECT_EQ(dialog.excursionField()->value(), 6.0);
    EXPECT_DOUBLE_EQ(dialog.separationField()->value(), 0.02);
    EXPECT_EQ(dialog.withinField()->text(), QStringLiteral("20"));
}

// Answers the next peak search dialog with `count` peaks a list and OK, or Cancel.
void Answer(bool ok, int count) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<CPeakSearchDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->countField()->setValue(count);
        ClickButton(*dialog, ok ? "ok" : "cancel");
    });
}

SpectrumTrace Trace(const std::vector<float>& levels) {
    SpectrumTrace t;
    for (std::size_t i = 0; i < levels.size(); ++i)
        t.Set(static_cast<float>(i + 1), levels[i]);
    return t;
}

TEST(PeakSearchDialog, OkTellsWhenAListTookFewerPeaksThanAsked) {
    LimitTable flat{};
    flat.limitFreq[0] = 0.5f;
    flat.limitLevel[0] = 40;
    flat.limitFreq[1] = 100;
    flat.limitLevel[1] = 40;
    const FrequencyAxis axis{1, 100, true};
    struct Case {
        const char* what;
        std::vector<float> scan, average;
        int count;
        std::string message; // empty: none
    } cases[] = {
        {"both lists full", {30, 38, 30, 37, 30}, {20, 30, 20, 29, 20}, 2, ""},
        {"fewer in one list",
         {30, 38, 30, 37, 30},
         {20, 30, 20},
         2,
         "准峰值列表找到 2 个峰值，平均值列表找到 1 个峰值（每个列表要求 2 个）"},
        {"no average trace",
         {30, 38, 30},
         {},
         1,
         "准峰值列表找到 1 个峰值，平均值列表找到 0 个峰值（每个列表要求 1 个）"},
        {"none at all", {30, 31, 30}, {}, 6, "没有找到峰值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder messages;
        DataStore store;
        store.limits = flat;
        store.scanTrace = Trace(c.scan);
        store.avTrace = Trace(c.average);
        std::vector<std::string> seen; // the lists are shown before the message
        Answer(true, c.count);
        EXPECT_TRUE(RunPeakSearch(store, axis, nullptr, [&] {
            seen.push_back("filled");
            EXPECT_TRUE(messages.texts.empty());
        }));
        EXPECT_EQ(seen, std::vector<std::string>{"filled"});
        EXPECT_EQ(messages.texts, c.message.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.message});
        EXPECT_TRUE(store.finalTestsFromPeaks);
    }

    // Cancel: no search, no message, the lists as they were.
    MessageRecorder messages;
    DataStore store;
    store.scanTrace = Trace({30, 38, 30});
    SetFinalTestAt(store.finalTests, 0, 0).freq = 5;
    const FinalTestTable before = store.finalTests;
    Answer(false, 1);
    EXPECT_FALSE(RunPeakSearch(store, axis, nullptr, [] { ADD_FAILURE() << "filled"; }));
    EXPECT_TRUE(SameFinalTests(store.finalTests, before));
    EXPECT_FALSE(store.finalTestsFromPeaks);
    EXPECT_TRUE(messages.texts.empty());
}

} // namespace

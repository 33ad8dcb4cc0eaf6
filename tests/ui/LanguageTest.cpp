// The window in English and in Chinese, and where the language of a start comes from.
#include <gtest/gtest.h>
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <string>

#include "app/CMainFrame.h"
#include "corrections/CSettingsDialog.h"
#include "graph/CRavurView.h"
#include "panels/CResultsBar.h"
#include "ShellTestSupport.h"

namespace {

class LanguageTest : public ShellTest {
  protected:
    // Ends the run before, if there is one, and starts the program anew. The language is set
    // before Start so that it counts for this run; nullopt stands for a start without --lang.
    // Frames from an earlier call belong to the ended run, so fetch them again.
    CMainFrame* StartIn(std::optional<UiLanguage> language) {
        app_.reset();
        language_ = language;
        return Start().GetMainFrame();
    }
};

// The titles keep their & marks and their order in the bar, so comparing the list checks the
// mnemonics and the order too.
QStringList MenuTitles(CMainFrame* frame) {
    QStringList titles;
    for (QAction* menu : frame->menuBar()->actions())
        titles.append(menu->text());
    return titles;
}

// The search goes through all nested children, in the order of the object tree; boxes without a
// title are left out, so they need no entry in the expected lists.
QStringList GroupTitles(QWidget* dialog) {
    QStringList titles;
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        if (!box->title().isEmpty())
            titles.append(box->title());
    return titles;
}

// Each case restarts the program and then reads one text from each kind of place: menus, an
// action, a table heading, a dialog and an error message.
TEST_F(LanguageTest, EveryPartOfTheWindowSpeaksTheLanguageChosen) {
    const struct {
        UiLanguage language;
        QStringList menus;
        const char* openItem;
        const char* openTip;
        const char* levelHeading;
        QStringList settingsGroups;
        const char* okButton;
        const char* openFailure; // %1: the file
    } cases[] = {
        {UiLanguage::English,
         {QStringLiteral("&File"), QStringLiteral("&Settings"), QStringLiteral("&View"),
          QStringLiteral("&Help")},
         "&Open...\tCtrl+O",
         "Open",
         "Level(QP)",
         {QStringLiteral("Limit standard"), QStringLiteral("Transducer"), QStringLiteral("PK/QP"),
          QStringLiteral("AV")},
         "OK",
         "Cannot open the file %1: the file does not exist"},
        {UiLanguage::Chinese,
         {QStringLiteral("文件(&F)"), QStringLiteral("设置(&S)"), QStringLiteral("查看(&V)"),
          QStringLiteral("帮助(&H)")},
         "打开(&O)...\tCtrl+O",
         "打开",
         "电平值(QP)",
         {QStringLiteral("限值标准"), QStringLiteral("传导因子"), QStringLiteral("PK/QP"),
          QStringLiteral("AV")},
         "确定",
         "无法打开文件 %1：文件不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UiLanguageCode(c.language).toStdString());
        CMainFrame* frame = StartIn(c.language);
        // A failed start ends the whole test here, before the frame is used.
        ASSERT_TRUE(started_);
        EXPECT_EQ(app_->Language(), c.language);
        EXPECT_EQ(MenuTitles(frame), c.menus);
        // The item's text carries the mnemonic, the dots and, after a tab, the shortcut; the tip
        // expected next is the bare word, "Open" for "&Open...\tCtrl+O".
        EXPECT_EQ(frame->Command(kIdFileOpen)->text(), QString::fromUtf8(c.openItem));
        EXPECT_EQ(frame->Command(kIdFileOpen)->toolTip(), QString::fromUtf8(c.openTip));
        const QTableWidget* qp = app_->GetView()->resultsBar()->qpList();
        EXPECT_EQ(qp->horizontalHeaderItem(2)->text(), QString::fromUtf8(c.levelHeading));

        // The dialog is built but never shown, since its labels can be read without that; the
        // empty function stands in for its callback.
        CSettingsDialog dialog(
            gParams, gStore, workingDirectory, [] {}, frame);
        EXPECT_EQ(GroupTitles(&dialog), c.settingsGroups);
        // Found by object name, because the label is the very thing that differs between the
        // languages.
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ok"))->text(),
                  QString::fromUtf8(c.okButton));

        // Nothing creates this file in the test's folder, so opening it must fail.
        const QString missing = QString::fromStdString(dir_.File("missing.bsa"));
        // The recorder is shared by both passes; without clearing, the second would also count the
        // first one's failure.
        messages_.texts.clear();
        EXPECT_FALSE(app_->OpenDocumentFile(missing));
        ASSERT_EQ(messages_.texts.size(), 1u);
        EXPECT_EQ(QString::fromStdString(messages_.texts[0]),
                  QString::fromUtf8(c.openFailure).arg(missing));
    }
}

// Follows one setting through three starts: Chinese is forced and English chosen, a start without
// --lang takes English, and a start with Chinese forced overrides it.
TEST_F(LanguageTest, TheMenusChoiceHoldsFromTheNextStartUnlessTheCommandLineSaysOtherwise) {
    CMainFrame* frame = StartIn(UiLanguage::Chinese);
    QMenu* languages = frame->LanguageMenu();
    ASSERT_NE(languages, nullptr);
    // Guards the indexing below: entry 0 is Chinese and entry 1 English.
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_EQ(languages->title(), QStringLiteral("语言 / Language"));
    QAction* english = languages->actions()[1];
    EXPECT_EQ(english->text(), QStringLiteral("English"));
    EXPECT_TRUE(languages->actions()[0]->isChecked());

    english->trigger();
    // Kept in the profile at once; the window stays as it was made, and says so.
    EXPECT_EQ(QSettings(settingsFile_, QSettings::IniFormat)
                  .value(QStringLiteral("Settings/Language"))
                  .toString(),
              QStringLiteral("en"));
    // The notice is expected in Chinese, the language still running, although "en" is already
    // stored.
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "界面语言将在下次启动 Ravur 时更改。");
    EXPECT_EQ(MenuTitles(frame).first(), QStringLiteral("文件(&F)"));
    // The tick follows the choice for the next start, not the language on screen.
    EXPECT_TRUE(english->isChecked());

    // Without --lang the choice holds; --lang goes before it.
    EXPECT_EQ(MenuTitles(StartIn(std::nullopt)).first(), QStringLiteral("&File"));
    EXPECT_TRUE(app_->GetMainFrame()->LanguageMenu()->actions()[1]->isChecked());
    // The stored value is still "en" here; the forced language rules this run without the menu
    // being touched.
    EXPECT_EQ(MenuTitles(StartIn(UiLanguage::Chinese)).first(), QStringLiteral("文件(&F)"));

    // Choosing the language in force again asks for no restart.
    messages_.texts.clear();
    // Entry 0 is Chinese, which is running, while "en" is stored. No message may appear, yet the
    // setting must change to "zh": the notice depends on the running language, not on the stored
    // one.
    app_->GetMainFrame()->LanguageMenu()->actions()[0]->trigger();
    EXPECT_TRUE(messages_.texts.empty());
    EXPECT_EQ(QSettings(settingsFile_, QSettings::IniFormat)
                  .value(QStringLiteral("Settings/Language"))
                  .toString(),
              QStringLiteral("zh"));
}

} // namespace

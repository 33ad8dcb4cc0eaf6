// The standard the engineer chose and the limit in force: what judges a file after
// each open and after a change of the settings, in the running program.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <string>

#include "app/CMainFrame.h"
#include "corrections/CCorrectionTableDialog.h"
#include "corrections/CEditableListCtrl.h"
#include "corrections/CSettingsDialog.h"
#include "graph/CRavurView.h"
#include "panels/CResultsBar.h"
#include "panels/CStatusPanel.h"
#include "record/CRavurDoc.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "ShellTestSupport.h"

namespace {

class LimitInForceTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : {"CISPR32A-CE.lmt", "CISPR32B-CE.lmt"})
            WriteFileBytes(SysdataPath(folder_, name),
                           ReadFileBytes(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/" + name));
        // The engineer chose class A; the sample carries class B lines of its own.
        MeasurementParams chosen{};
        applyDefaults(chosen, gStore.testHeader);
        SetTextField(chosen.limitName, "CISPR32A-CE");
        saveParamFile(chosen, folder_);
    }

    CRavurApp& StartOnTheSample() {
        CRavurApp& app = Start(SampleCopy("sample.bsa"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
        QApplication::processEvents();
        return app;
    }

    static QString Cell(QTableWidget* list, int row, int column) {
        const QTableWidgetItem* item = list->item(row, column);
        return item ? item->text() : QString();
    }

    // The panel rebuilds its text when it is painted.
    static QString PanelText(CRavurApp& app) {
        app.GetView()->statusPanel()->repaint();
        QApplication::processEvents();
        return app.GetView()->statusPanel()->statusEdit()->toPlainText();
    }

    static std::string InForce() {
        return std::string(GetTextField(gStore.namesInForce.limitName));
    }
    static std::string Chosen() { return std::string(GetTextField(gParams.limitName)); }
};

TEST_F(LimitInForceTest, EveryOpenPutsTheChoiceInForceUnlessTheFileBringsItsOwnLines) {
    CRavurApp& app = StartOnTheSample();
    CRavurDoc& doc = *app.GetDocument();
    // The sample is judged by its own lines, and the panel names them.
    EXPECT_EQ(InForce(), "CISPR32B-CE");
    EXPECT_EQ(Chosen(), "CISPR32A-CE");
    EXPECT_TRUE(PanelText(app).contains(QStringLiteral("CISPR32B-CE")));
    EXPECT_NE(gStore.pkqpTransducer.freq[0], 0.0f); // its transducer points

    // Another receiver's export brings no limit: the chosen standard judges it, without
    // the sample's transducer points.
    ASSERT_TRUE(doc.OnOpenDocument(
        QString::fromStdString(FixturePath("realdata/250128_OBC758_1_OP1_HVneg.TXT"))));
    EXPECT_EQ(InForce(), "CISPR32A-CE");
    EXPECT_EQ(gStore.limits.limitFreq[0], 0.15f);
    EXPECT_EQ(gStore.limits.limitLevel[0], 79.0f);
    EXPECT_EQ(gStore.pkqpTransducer.freq[0], 0.0f);
    EXPECT_TRUE(PanelText(app).contains(QStringLiteral("CISPR32A-CE")));

    // Saved, it names the standard it was judged by and carries no foreign points.
    const std::string saved = dir_.File("saved.bsa");
    ASSERT_TRUE(doc.OnSaveDocument(QString::fromStdString(saved)));
    const std::string text = ReadFileBytes(saved);
    EXPECT_NE(text.find("limitfilename:CISPR32A-CE\r\nlimitfreq:0.150 limitlev:79.000\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("tdrfreq:"), std::string::npos);
    EXPECT_EQ(text.find("CISPR32B-CE"), std::string::npos);

    // A receiver text file without limit lines is judged by the choice too.
    WriteFileBytes(dir_.File("bare.bsa"), "freq:1 lev:40\nfreq:2 lev:41\n");
    ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(dir_.File("bare.bsa"))));
    EXPECT_EQ(InForce(), "CISPR32A-CE");
    EXPECT_EQ(gStore.limits.limitLevel[0], 79.0f);

    // Opening files never changed the choice, and the settings file keeps it.
    app.GetMainFrame()->close();
    MeasurementParams stored{};
    loadParamFile(stored, folder_);
    EXPECT_EQ(GetTextField(stored.limitName), "CISPR32A-CE");
}

TEST_F(LimitInForceTest, ConfirmingAnotherStandardRefreshesTheListsAtOnce) {
    CRavurApp& app = StartOnTheSample();
    QTableWidget* av = app.GetView()->resultsBar()->avList();
    // Against its own class B lines the sample's AV row at 0.330 MHz is over its limit.
    ASSERT_EQ(Cell(av, 1, 1), QStringLiteral("0.330"));
    EXPECT_EQ(Cell(av, 1, 4), QStringLiteral("1.439"));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QComboBox& limits = dialog->Combo(kLimitStandard);
        limits.setCurrentIndex(limits.findText(QStringLiteral("CISPR32A-CE")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    app.GetMainFrame()->Command(kIdMeasureSettings)->trigger();

    // The lists show the class A limit and its margins, with no red mark left; the panel
    // names the limit in force and the file's own lines it took the place of.
    EXPECT_EQ(InForce(), "CISPR32A-CE");
    const std::vector<std::string>& grounds = app.GetView()->statusPanel()->verdictNote().grounds;
    ASSERT_GE(grounds.size(), 2u);
    EXPECT_EQ(grounds[0], "依据: CISPR32A-CE (标准库)");
    EXPECT_EQ(grounds[1], "文件自带限值 CISPR32B-CE 未采用");
    EXPECT_EQ(Cell(av, 1, 3), QStringLiteral("66.000"));
    EXPECT_EQ(Cell(av, 1, 4), QStringLiteral("-15.110"));
    for (QTableWidget* list : {app.GetView()->resultsBar()->qpList(), av})
        for (int row = 0; row < list->rowCount(); ++row)
            EXPECT_TRUE(Cell(list, row, 4).startsWith(QLatin1Char('-')))
                << "row " << row << ": " << Cell(list, row, 4).toStdString();
    EXPECT_TRUE(PanelText(app).contains(QStringLiteral("CISPR32A-CE")));
}

TEST_F(LimitInForceTest, SavingTheTableInForceInTheEditorJudgesByItAtOnce) {
    // A file without limit lines of its own: the chosen class A standard judges it.
    WriteFileBytes(dir_.File("bare.bsa"), "freq:0.2 lev:50\nfreq:0.3 lev:51\n"
                                          "tablefreq:0.2 tablelev:50\n");
    CRavurApp& app = Start(QString::fromStdString(dir_.File("bare.bsa")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
    QTableWidget* qp = app.GetView()->resultsBar()->qpList();
    ASSERT_EQ(Cell(qp, 0, 3), QStringLiteral("79.000"));
    EXPECT_EQ(Cell(qp, 0, 4), QStringLiteral("-29.000"));

    // The engineer lowers its first level in the editor, saves, and cancels the settings.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QComboBox& limits = dialog->Combo(kLimitStandard);
        ASSERT_EQ(limits.currentText(), QStringLiteral("CISPR32A-CE"));
        QTimer::singleShot(0, [dialog] {
            auto* editor = qobject_cast<CCorrectionTableDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->list().SetItemText(0, 2, QStringLiteral("49.000"));
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("ok")),
                              Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("modify0")),
                          Qt::LeftButton);
    });
    app.GetMainFrame()->Command(kIdMeasureSettings)->trigger();

    EXPECT_EQ(gStore.limits.limitLevel[0], 49.0f);
    EXPECT_EQ(gStore.chosen.limits.limitLevel[0], 49.0f);
    EXPECT_EQ(Cell(qp, 0, 3), QStringLiteral("49.000"));
    EXPECT_EQ(Cell(qp, 0, 4), QStringLiteral("1.000"));
}

} // namespace

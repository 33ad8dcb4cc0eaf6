// The correction table editor: loading, adding and deleting rows, and writing the file.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidgetItem>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "corrections/CCorrectionTableDialog.h"
#include "corrections/CEditableListCtrl.h"
#include "corrections/CInPlaceEdit.h"
#include "corrections/DialogTestSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class TableEditorTest : public ::testing::Test {
  public:
    CCorrectionTableDialog& Open(const std::string& name, TableKind kind = kLimitStandard) {
        dialog = std::make_unique<CCorrectionTableDialog>(name, kind, folder);
        EXPECT_TRUE(ShowActive(*dialog));
        return *dialog;
    }
    CEditableListCtrl& list() { return dialog->list(); }
    QLineEdit& nameField() { return *dialog->findChild<QLineEdit*>(QStringLiteral("tableName")); }
    QLineEdit& unitField() { return *dialog->findChild<QLineEdit*>(QStringLiteral("unit")); }
    void Type(int row, int column, const char* text) {
        ClickCell(list(), row, column);
        CInPlaceEdit* edit = list().OpenEdit();
        ASSERT_NE(edit, nullptr);
        // The old text opens selected; clearing it first lets an empty text be typed.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromUtf8(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    std::string File(const char* name) { return ReadFileBytes(folder + "/sysdata/" + name); }

    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    std::unique_ptr<CCorrectionTableDialog> dialog;
};

TEST_F(TableEditorTest, ANewTableNeedsAName) {
    Open("");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("限值标准/传导因子对话框"));
    EXPECT_TRUE(nameField().text().isEmpty());
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_TRUE(list().hasFocus());
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"序号", 60}, {"频率(MHz)", 130}, {"电平(dBuV)", 130}};
    ASSERT_EQ(list().columnCount(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list().horizontalHeaderItem(c)->text().toStdString(), columns[c].heading);
        EXPECT_EQ(list().columnWidth(c), columns[c].width);
        EXPECT_EQ(list().horizontalHeaderItem(c)->textAlignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
    }

    ClickButton(*dialog, "add");
    ClickButton(*dialog, "ok");
    EXPECT_EQ(messages.texts, std::vector<std::string>{"文件名不能为空"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(FilesIn(folder + "/sysdata").empty());
}

// Loaded points are numbered from their ids plus one, with three decimals; a table
// that cannot be read opens empty and quietly.
TEST_F(TableEditorTest, LoadsIdsPlusOneAndThreeDecimals) {
    WriteTable(folder, "T.lmt",
               "limitfilename=T\r\nid=4 freq=1e1 level=-3\r\nid=5 freq=0.15 level=66\n"
               "id=6 freq=30 level=50.0005\r\nid=2147483647 freq=1 level=1\r\n");
    Open("T");
    EXPECT_EQ(ListRows(list()), (Rows{{"5", "10.000", "-3.000"},
                                      {"6", "0.150", "66.000"},
                                      {"7", "30.000", "50.000"},
                                      {"2147483648", "1.000", "1.000"}}));
    Open("Missing");
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_EQ(nameField().text(), QStringLiteral("Missing"));
    EXPECT_TRUE(messages.texts.empty());
}

// Rows keep the numbers they were given until the table is saved; the file numbers
// them by position, so the table opens again numbered 1 to n. Typed texts are written
// as they stand.
TEST_F(TableEditorTest, SavesTypedTextsAndReopensNumberedFromOne) {
    Open("");
    for (int i = 0; i < 3; ++i)
        ClickButton(*dialog, "add");
    Type(0, 1, "0.15");
    Type(0, 2, "66");
    Type(2, 1, "1e3");
    Type(2, 2, " +.5e1");
    ClickCell(list(), 1, 0);
    ClickButton(*dialog, "delete");
    ClickButton(*dialog, "add");
    EXPECT_EQ(ListRows(list()), (Rows{{"1", "0.15", "66"}, {"3", "1e3", " +.5e1"}, {"3", "", ""}}));

    QTest::mouseClick(&nameField(), Qt::LeftButton);
    QTest::keyClicks(&nameField(), QStringLiteral("Class B"));
    ClickButton(*dialog, "ok");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The spare row added last holds no point and is not written.
    EXPECT_EQ(File("Class B.lmt"), "limitfilename=Class B\r\n"
                                   "id=0 freq=0.15 level=66\r\n"
                                   "id=1 freq=1e3 level= +.5e1\r\n");

    Open("Class B");
    EXPECT_EQ(ListRows(list()), (Rows{{"1", "0.150", "66.000"}, {"2", "1000.000", "5.000"}}));
}

TEST_F(TableEditorTest, AddedRowsJoinTheSelection) {
    Open("");
    ClickButton(*dialog, "add");
    ClickButton(*dialog, "add");
    EXPECT_TRUE(list().selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(list().selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(list().currentRow(), 1);
}

TEST_F(TableEditorTest, DeleteRemovesOnlyTheFirstSelectedRow) {
    WriteTable(
        folder, "T.lmt",
        "id=0 freq=1 level=1\nid=1 freq=2 level=2\nid=2 freq=3 level=3\nid=3 freq=4 level=4\n");
    Open("T");
    ClickCell(list(), 1, 0);
    ClickCell(list(), 3, 0, Qt::ControlModifier);
    ClickButton(*dialog, "delete");
    EXPECT_EQ(ListRows(list()),
              (Rows{{"1", "1.000", "1.000"}, {"3", "3.000", "3.000"}, {"4", "4.000", "4.000"}}));
    EXPECT_EQ(list().FirstSelectedRow(), 2);

    list().clearSelection();
    ClickButton(*dialog, "delete");
    EXPECT_EQ(list().GetItemCount(), 3);
    EXPECT_TRUE(FileExists(folder + "/sysdata/T.lmt"));
}

TEST_F(TableEditorTest, ARenamedTableIsWrittenBesideTheOld) {
    const std::string old = "limitfilename=Old\r\nid=0 freq=0.150 level=66.000\r\n";
    WriteTable(folder, "Old.tdr", old);
    Open("Old", kPkQpTransducer);
    nameField().setText(QStringLiteral("New"));
    // A cell still being edited is committed by the click on OK.
    ClickCell(list(), 0, 2);
    ASSERT_NE(list().OpenEdit(), nullptr);
    QTest::keyClicks(list().OpenEdit(), QStringLiteral("70"));
    ClickButton(*dialog, "ok");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(File("New.tdr"), "limitfilename=New\r\nid=0 freq=0.150 level=70\r\n");
    EXPECT_EQ(File("Old.tdr"), old);
}

TEST_F(TableEditorTest, WritesTheKindsExtension) {
    const struct {
        TableKind kind;
        const char* file;
    } kinds[] = {{kLimitStandard, "A.lmt"}, {kPkQpTransducer, "A.tdr"}, {kAvTransducer, "A.atd"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.file);
        Open("A", k.kind);
        ClickButton(*dialog, "ok");
        EXPECT_EQ(File(k.file), "limitfilename=A\r\n");
    }
}

// Enter in the name field is OK: the table is written and the dialog closes, or OK's
// own message keeps it open.
TEST_F(TableEditorTest, EnterInTheNameFieldIsOk) {
    Open("");
    ClickButton(*dialog, "add");
    Type(0, 1, "0.15");
    Type(0, 2, "66");
    QTest::mouseClick(&nameField(), Qt::LeftButton);
    QTest::keyClick(&nameField(), Qt::Key_Return);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"文件名不能为空"});
    EXPECT_TRUE(dialog->isVisible());

    messages.texts.clear();
    QTest::keyClicks(&nameField(), QStringLiteral("Saved"));
    // A cell still being edited is committed first, as by a click on OK.
    ClickCell(list(), 0, 2);
    QTest::keyClicks(list().OpenEdit(), QStringLiteral("70"));
    QTest::mouseClick(&nameField(), Qt::LeftButton);
    QTest::keyClick(&nameField(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(File("Saved.lmt"), "limitfilename=Saved\r\nid=0 freq=0.15 level=70\r\n");
}

// No key but a press of Cancel leaves the dialog without writing: Enter and Escape in a
// cell edit end only that edit (Escape keeps the cell's old text), and on the list or
// in the name field they do nothing at all. Everything typed stays in the dialog.
TEST_F(TableEditorTest, OnlyCancelLeavesWithoutWriting) {
    const struct {
        const char* how;
        std::function<void(TableEditorTest&)> press;
        const char* cell; // row 1's level afterwards
    } cases[] = {
        {"Enter in a cell edit",
         [](auto& t) {
             ClickCell(t.list(), 0, 2);
             QTest::keyClicks(t.list().OpenEdit(), QStringLiteral("7"));
             QTest::keyClick(t.list().OpenEdit(), Qt::Key_Return);
         },
         "7"},
        {"Escape in a cell edit",
         [](auto& t) {
             ClickCell(t.list(), 0, 2);
             QTest::keyClicks(t.list().OpenEdit(), QStringLiteral("7"));
             QTest::keyClick(t.list().OpenEdit(), Qt::Key_Escape);
         },
         "66"},
        {"Enter on the list",
         [](auto& t) {
             ClickCell(t.list(), 0, 0);
             QTest::keyClick(&t.list(), Qt::Key_Return);
         },
         "66"},
        {"Escape on the list",
         [](auto& t) {
             ClickCell(t.list(), 0, 0);
             QTest::keyClick(&t.list(), Qt::Key_Escape);
         },
         "66"},
        {"Escape in the name field",
         [](auto& t) { QTest::keyClick(&t.nameField(), Qt::Key_Escape); }, "66"},
        {"Escape on a button",
         [](auto& t) {
             auto* add = t.dialog->template findChild<QPushButton*>(QStringLiteral("add"));
             add->setFocus();
             QTest::keyClick(add, Qt::Key_Escape);
         },
         "66"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Open("");
        ClickButton(*dialog, "add");
        Type(0, 1, "5");
        Type(0, 2, "66");
        QTest::mouseClick(&nameField(), Qt::LeftButton);
        QTest::keyClicks(&nameField(), QStringLiteral("Unsaved"));
        c.press(*this);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(nameField().text(), QStringLiteral("Unsaved"));
        EXPECT_EQ(ListRows(list()), (Rows{{"1", "5", c.cell}}));
        EXPECT_TRUE(FilesIn(folder + "/sysdata").empty());
        EXPECT_TRUE(messages.texts.empty());

        ClickButton(*dialog, "cancel");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(FilesIn(folder + "/sysdata").empty());
    }
    // Enter on a focused button presses that button.
    Open("Pressed");
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_TRUE(FileExists(folder + "/sysdata/Pressed.lmt"));
}

// OK writes only cells the table reader takes in full as finite numbers within ±1e6.
// The first other cell is named by its row (from 1) and its heading, nothing is
// written, and that cell is opened for mending.
TEST_F(TableEditorTest, OkRefusesCellsThatAreNoNumbers) {
    const std::string old = "limitfilename=T\r\nid=0 freq=1 level=1\r\nid=1 freq=2 level=2\r\n"
                            "id=2 freq=3 level=3\r\n";
    const struct {
        const char* text;
        int column;
        const char* message; // none when the cell is written
    } cases[] = {
        {"abc", 1, "第 3 行 频率(MHz) 不是有效的数值"},
        {"1e9", 2, "第 3 行 电平(dBuV) 超出范围(-1000000 到 1000000)"},
        {"-1000001", 1, "第 3 行 频率(MHz) 超出范围(-1000000 到 1000000)"},
        {"nan", 2, "第 3 行 电平(dBuV) 不是有效的数值"},
        {"inf", 1, "第 3 行 频率(MHz) 不是有效的数值"},
        {"1.5x", 2, "第 3 行 电平(dBuV) 不是有效的数值"},
        {"", 1, "第 3 行 频率(MHz) 不能为空"},
        {"1e6", 1, nullptr},
        {"-3.5", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteTable(folder, "T.lmt", old);
        messages.texts.clear();
        Open("T");
        Type(2, c.column, c.text);
        ClickButton(*dialog, "ok");
        if (!c.message) {
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_FALSE(dialog->isVisible());
            const std::string row = c.column == 1 ? std::string("freq=") + c.text + " level=3.000"
                                                  : std::string("freq=3.000 level=") + c.text;
            EXPECT_EQ(File("T.lmt"), "limitfilename=T\r\nid=0 freq=1.000 level=1.000\r\n"
                                     "id=1 freq=2.000 level=2.000\r\nid=2 " +
                                         row + "\r\n");
            continue;
        }
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(File("T.lmt"), old);
        EXPECT_EQ(list().GetItemText(2, c.column).toStdString(), c.text);
        ASSERT_NE(list().OpenEdit(), nullptr);
        EXPECT_EQ(list().OpenEdit()->item(), 2);
        EXPECT_EQ(list().OpenEdit()->subItem(), c.column);
    }
}

// Spare rows left empty at the end are not written; an empty row between points would
// end the table there when it is read, so it is refused like any empty cell.
TEST_F(TableEditorTest, EmptyRowsAtTheEndAreSkippedAndBetweenPointsRefused) {
    Open("E");
    for (int i = 0; i < 4; ++i)
        ClickButton(*dialog, "add");
    Type(1, 1, "0.15");
    Type(1, 2, "66");
    Type(2, 1, " ");
    ClickButton(*dialog, "ok");
    EXPECT_EQ(messages.texts, std::vector<std::string>{"第 1 行 频率(MHz) 不能为空"});
    EXPECT_FALSE(FileExists(folder + "/sysdata/E.lmt"));

    messages.texts.clear();
    ClickCell(list(), 0, 0);
    ClickButton(*dialog, "delete");
    ClickButton(*dialog, "ok");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(File("E.lmt"), "limitfilename=E\r\nid=0 freq=0.15 level=66\r\n");
}

// A name the file system must not see, or a missing `sysdata`, fails the save; the
// dialog stays open with the table as typed, so nothing is lost.
TEST_F(TableEditorTest, AFailedSaveKeepsTheTable) {
    for (const char* name : {"../x", "a/b", "..", "a\\b", "."}) {
        SCOPED_TRACE(name);
        messages.texts.clear();
        Open("");
        ClickButton(*dialog, "add");
        Type(0, 1, "1");
        Type(0, 2, "2");
        nameField().setText(QString::fromUtf8(name));
        ClickButton(*dialog, "ok");
        EXPECT_EQ(messages.texts, std::vector<std::string>{"保存文件失败\n" + std::string(name) +
                                                           ".lmt：不能用作文件名"});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ListRows(list()), (Rows{{"1", "1", "2"}}));
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"sysdata"});
        EXPECT_TRUE(FilesIn(folder + "/sysdata").empty());
    }
    messages.texts.clear();
    Open("T");
    std::filesystem::remove(folder + "/sysdata");
    ClickButton(*dialog, "ok");
    EXPECT_EQ(messages.texts, std::vector<std::string>{"保存文件失败\nT.lmt：文件夹不存在"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(FileExists(folder + "/sysdata"));
}

// A table opened and saved states the unit it stated before, as the reader reads it,
// unless the user changed it; a table without a unit stays without one. The field takes
// no more than a loaded transducer keeps, but a longer unit read from a file goes back
// whole.
TEST_F(TableEditorTest, SavingATableKeepsItsUnitUnlessItWasChanged) {
    const std::string longUnit(30, 'u');
    const struct {
        std::string unitLine; // in the file before
        const char* typed;    // into the emptied field; none: left alone
        std::string shown;    // in the field once opened
        std::string written;  // the unit line of the file after
    } cases[] = {
        {"unit=dBuV/m\r\n", nullptr, "dBuV/m", "unit=dBuV/m\r\n"},
        {"unit= dB\xC2\xB5V/m \r\n", nullptr, "dBuV/m", "unit=dBuV/m\r\n"},
        {"", nullptr, "", ""},
        {"unit=" + longUnit + "\r\n", nullptr, longUnit, "unit=" + longUnit + "\r\n"},
        {"unit=dBuV\r\n",
         "dB\xC2\xB5"
         "A",
         "dBuV", "unit=dBuA\r\n"},
        {"unit=dBuV/m\r\n", "", "dBuV/m", ""},
        {"", "abcdefghijklmnopqrstuvwxyz", "", "unit=abcdefghijklmnopqrs\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitLine + " / " + (c.typed ? c.typed : "(untouched)"));
        WriteTable(folder, "Ant.tdr",
                   "limitfilename=Ant\r\n" + c.unitLine + "id=0 freq=30 level=18\r\n");
        Open("Ant", kPkQpTransducer);
        EXPECT_EQ(unitField().text().toStdString(), c.shown);
        Type(0, 2, "20");
        if (c.typed) {
            QTest::mouseClick(&unitField(), Qt::LeftButton);
            unitField().selectAll();
            QTest::keyClick(&unitField(), Qt::Key_Backspace);
            TypeText(&unitField(), QString::fromUtf8(c.typed));
        }
        ClickButton(*dialog, "ok");
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(File("Ant.tdr"),
                  "limitfilename=Ant\r\n" + c.written + "id=0 freq=30.000 level=20\r\n");
    }
}

// The unit has its labelled field below the name; Enter there is OK, as in the name
// field, and a renamed table takes the unit along.
TEST_F(TableEditorTest, TheUnitFieldSitsBelowTheNameAndEnterThereIsOk) {
    WriteTable(folder, "Old.atd", "limitfilename=Old\r\nunit=dBuA\r\nid=0 freq=1 level=2\r\n");
    Open("Old", kAvTransducer);
    const auto label = [this](const char* text) {
        for (const QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text))
                return l->geometry();
        ADD_FAILURE() << "no label " << text;
        return QRect();
    };
    const QRect unitLabel = label("单位:");
    EXPECT_EQ(unitLabel.left(), label("限值标准/传导因子名:").left());
    EXPECT_GT(unitLabel.top(), nameField().geometry().bottom());
    EXPECT_EQ(unitField().geometry().left(), nameField().geometry().left());
    EXPECT_LT(unitField().geometry().bottom(), list().geometry().top());

    nameField().setText(QStringLiteral("New"));
    QTest::mouseClick(&unitField(), Qt::LeftButton);
    QTest::keyClick(&unitField(), Qt::Key_Return);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(File("New.atd"), "limitfilename=New\r\nunit=dBuA\r\nid=0 freq=1.000 level=2.000\r\n");
}

// The settings keep 12 bytes of a name; the name field takes no more, so every table
// written here can be listed and chosen.
TEST_F(TableEditorTest, TheNameFieldTakesTwelveBytes) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
                 {"限值标准文件名称", "限值标准文件"},
                 {"A限值标准文件", "A限值标准文"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Open("");
        QTest::mouseClick(&nameField(), Qt::LeftButton);
        TypeText(&nameField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(nameField().text().toStdString(), c.kept);
    }
}

} // namespace

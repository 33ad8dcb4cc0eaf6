// The in-place cell edit of the editable list, inside the table editor it serves.

#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "corrections/CCorrectionTableDialog.h"
#include "corrections/CEditableListCtrl.h"
#include "corrections/CInPlaceEdit.h"
#include "corrections/DialogTestSupport.h"

namespace {

class EditableListTest : public ::testing::Test {
  public:
    // Opens the editor on a table of `rows` points: point i has frequency i + 1 and
    // level 10 (i + 1).
    void Open(int rows = 3) {
        std::string text = "limitfilename=T\r\n";
        for (int i = 0; i < rows; ++i)
            text += "id=" + std::to_string(i) + " freq=" + std::to_string(i + 1) +
                    " level=" + std::to_string(10 * (i + 1)) + "\r\n";
        WriteTable(folder, "T.lmt", text);
        dialog = std::make_unique<CCorrectionTableDialog>("T", kLimitStandard, folder);
        ASSERT_TRUE(ShowActive(*dialog));
    }
    CEditableListCtrl& list() { return dialog->list(); }
    std::string Cell(int row, int column) { return list().GetItemText(row, column).toStdString(); }
    // Clicks a cell and returns the edit that opened over it.
    CInPlaceEdit* Edit(int row, int column) {
        ClickCell(list(), row, column);
        return list().OpenEdit();
    }

    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    std::unique_ptr<CCorrectionTableDialog> dialog;
};

TEST_F(EditableListTest, OpensOnlyOverCellsAfterTheFirstColumn) {
    Open();
    struct Case {
        const char* where;
        std::function<QPoint(const CEditableListCtrl&)> point;
        bool opens;
    } cases[] = {
        {"row 1, column 0", [](const auto& l) { return CellCentre(l, 1, 0); }, false},
        {"row 1, column 1", [](const auto& l) { return CellCentre(l, 1, 1); }, true},
        {"row 2, column 2", [](const auto& l) { return CellCentre(l, 2, 2); }, true},
        {"below the last row",
         [](const auto& l) { return CellCentre(l, 2, 1) + QPoint(0, 3 * l.rowHeight(2)); }, false},
        {"right of the last column",
         [](const auto& l) { return CellCentre(l, 0, 2) + QPoint(l.columnWidth(2), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        list().setFocus();
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, c.point(list()));
        EXPECT_EQ(list().OpenEdit() != nullptr, c.opens);
    }
    // A click in column 0 still selects its row.
    ClickCell(list(), 1, 0);
    EXPECT_EQ(list().FirstSelectedRow(), 1);
    EXPECT_EQ(list().OpenEdit(), nullptr);
}

TEST_F(EditableListTest, OpensOverTheCellWithItsTextSelected) {
    Open();
    CInPlaceEdit* edit = Edit(1, 2);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text().toStdString(), "20.000");
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(edit->font(), list().font());
    const QRect expected(list().columnViewportPosition(2) + 4, list().rowViewportPosition(1),
                         list().columnWidth(2) - 3, list().rowHeight(1));
    EXPECT_EQ(edit->geometry(), expected);
}

// However the edit ends, Escape leaves the cell as it was and everything else writes
// the text as typed; neither Enter nor Escape reaches the dialog.
TEST_F(EditableListTest, EndingTheEdit) {
    const std::string typed = "-1.5e3 ab/,x";
    struct Case {
        const char* how;
        std::function<void(EditableListTest&, CInPlaceEdit*)> end;
        bool commits;
    } cases[] = {
        {"Enter", [](auto&, CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, true},
        {"keypad Enter",
         [](auto&, CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Enter, Qt::KeypadModifier); },
         true},
        {"Escape", [](auto&, CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, false},
        {"Tab", [](auto&, CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }, true},
        {"a click on another cell", [](auto& t, CInPlaceEdit*) { ClickCell(t.list(), 2, 2); },
         true},
        {"a click on the name field",
         [](auto& t, CInPlaceEdit*) {
             QTest::mouseClick(
                 t.dialog->template findChild<QLineEdit*>(QStringLiteral("tableName")),
                 Qt::LeftButton);
         },
         true},
        {"a click on the scroll bar's arrow",
         [](auto& t, CInPlaceEdit*) {
             QScrollBar* bar = t.list().verticalScrollBar();
             QTest::mouseClick(bar, Qt::LeftButton, {},
                               QPoint(bar->width() / 2, bar->height() - 3));
         },
         true},
        {"the mouse wheel",
         [](auto& t, CInPlaceEdit*) {
             QWidget* viewport = t.list().viewport();
             const QPointF at(10, 10);
             QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Open(40);
        CInPlaceEdit* edit = Edit(0, 1);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QString::fromStdString(typed));
        c.end(*this, edit);
        EXPECT_EQ(Cell(0, 1), c.commits ? typed : "1.000");
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_NE(list().OpenEdit(), edit);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(messages.texts.empty());
    }
}

TEST_F(EditableListTest, AnEmptiedCellIsWrittenEmpty) {
    Open();
    CInPlaceEdit* edit = Edit(1, 1);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(Cell(1, 2), "20.000");
}

TEST_F(EditableListTest, DeleteAndControlKeysEditTheText) {
    Open();
    CInPlaceEdit* edit = Edit(0, 2);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text().toStdString(), ".000");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Cell(0, 2), "7");
    EXPECT_EQ(list().GetItemCount(), 3);
    EXPECT_TRUE(dialog->isVisible());
}

// The box grows one character behind the text, by the text's width and some slack,
// up to the list's right edge; deleting never narrows it.
TEST_F(EditableListTest, WidensWhileTypingWithinTheList) {
    Open();
    CInPlaceEdit* edit = Edit(0, 1);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Backspace);
    const int left = edit->x();
    const int limit = list().viewport()->width() - left;
    const QFontMetrics metrics(list().font());
    int width = edit->width();
    const int initialWidth = width;
    for (int i = 0; i < 60; ++i) {
        const int need = metrics.horizontalAdvance(edit->text()) + CInPlaceEdit::kWidenSlack;
        const int expected = need > width - 2 ? std::max(width, std::min(need, limit)) : width;
        QTest::keyClicks(edit, QStringLiteral("8"));
        ASSERT_EQ(edit->width(), expected) << "after " << i + 1 << " characters";
        width = edit->width();
    }
    EXPECT_GT(width, initialWidth);
    EXPECT_EQ(width, limit);
    EXPECT_EQ(edit->x(), left);
    for (int i = 0; i < 50; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->width(), limit);
}

// A cell is one line of its table's file: a pasted line break and what follows it
// stay out.
TEST_F(EditableListTest, TextFromALineBreakOnIsNotWritten) {
    Open();
    CInPlaceEdit* edit = Edit(2, 1);
    ASSERT_NE(edit, nullptr);
    edit->insert(QStringLiteral("0.5\r\nid=9 freq=1 level=1"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Cell(2, 1), "0.5");
}

} // namespace

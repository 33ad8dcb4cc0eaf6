#pragma once

// Helpers of the dialog tests: driving a shown dialog with the mouse and keyboard.

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "corrections/CEditableListCtrl.h"
#include "support/TestSupport.h"

// Shows a dialog without entering its modal loop and makes it the active window, so
// that the focus moves between its controls as it does on a desktop.
inline bool ShowActive(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

// Types a text key by key, characters beyond ASCII as the keyboard of an input method
// delivers them.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void ClickButton(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QPoint CellCentre(const CEditableListCtrl& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column)).center();
}

inline void ClickCell(CEditableListCtrl& list, int row, int column,
                      Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, CellCentre(list, row, column));
}

// The texts of the list's rows, cell by cell.
inline std::vector<std::vector<std::string>> ListRows(const CEditableListCtrl& list) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < list.columnCount(); ++column)
            cells.push_back(list.GetItemText(row, column).toStdString());
        rows.push_back(cells);
    }
    return rows;
}

inline void WriteTable(const std::string& folder, std::string_view fileName,
                       std::string_view text) {
    WriteFileBytes(folder + "/sysdata/" + std::string(fileName), text);
}

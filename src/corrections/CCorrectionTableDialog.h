#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corrections/CorrectionTable.h"

class CEditableListCtrl;
class QLineEdit;
class QPushButton;

// The base of the program's two table dialogs. Both are laid out in dialog units of
// their "宋体" 11-point font, have a fixed size, and handle the keyboard the way a
// dialog without a default button does: Enter presses the focused push button, and
// anywhere else closes the dialog as accepted without running any button's handler;
// Escape closes it as rejected.
class TemplateDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TemplateDialog)

  public:
    // The caption of the dialogs' message boxes: the application's title.
    static constexpr std::string_view kAppTitle = "Ravur";

    ~TemplateDialog() override;

    // Pixels of a rectangle given in dialog units of this dialog's font: a horizontal
    // unit is a quarter of the font's average character width, a vertical one an eighth
    // of its height, rounded as the platform's dialogs round them.
    QRect DialogRect(int x, int y, int width, int height) const;
    QRect DialogRect(const QRect& units) const {
        return DialogRect(units.x(), units.y(), units.width(), units.height());
    }
    int DialogX(int units) const;
    int DialogY(int units) const;

  protected:
    // Sets the caption, the font and the fixed client size (dialog units).
    TemplateDialog(const QString& caption, int width, int height, QWidget* parent);

    // A push button at a rectangle in dialog units; never a default button.
    QPushButton* AddButton(const QString& text, const QString& name, const QRect& units);

    void keyPressEvent(QKeyEvent* e) override;
    // Enter or the keypad's Enter without a modifier.
    static bool IsPlainEnter(const QKeyEvent& e);

  private:
    int baseX_ = 1;
    int baseY_ = 1;
};

// The dialog in which the user creates or changes one correction table file: the table's
// name, the unit it states, and its points as rows (number, frequency text, level text).
// The texts are kept as typed and written as they stand on OK, once every cell holds a
// number the table reader takes; nothing here changes a loaded table or a setting. No
// key loses what was typed: Enter in the name or the unit field is OK, Enter in a cell
// only ends that cell's edit, and Escape ends at most a cell's edit; only Cancel closes
// without writing.
class CCorrectionTableDialog final : public TemplateDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCorrectionTableDialog)

  public:
    // `tableName` in code page 936, empty for a new table; `folder` is the working
    // folder whose `sysdata` holds the tables. An existing table is shown at once.
    CCorrectionTableDialog(std::string tableName, TableKind tableKind, std::string folder,
                           QWidget* parent = nullptr);
    ~CCorrectionTableDialog() override;

    TableKind tableKind() const { return tableKind_; }
    CEditableListCtrl& list() const { return *list_; }
    // The name (code page 936) of the table OK wrote; empty while none was written.
    const std::string& savedName() const { return savedName_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void LoadTable(const std::string& tableName);
    void OnAdd();
    void OnDelete();
    void OnOk();
    // The rows to write, or none after telling the user of the first cell that is not a
    // number the reader takes; that cell is then opened for editing.
    std::optional<std::vector<std::pair<QString, QString>>> CheckedRows();

    TableKind tableKind_;
    std::string folder_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* unitEdit_ = nullptr;
    CEditableListCtrl* list_ = nullptr;
    std::string savedName_;
};

#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corrections/CCorrectionTableDialog.h"
#include "corrections/CorrectionTable.h"

class QComboBox;
struct DataStore;
struct MeasurementParams;

// The tables chosen in the settings dialog, by kind (limit standard, PK/QP and AV
// transducer): the name of the selected item in code page 936, or none where the
// group's list has no selection.
using TableSelection = std::array<std::optional<std::string>, 3>;

// Confirms the settings: stores each selected name in its field of `params` (a group
// without a selection keeps its name), empties the limit table and the PK/QP
// transducer, and loads the three tables named now, which become the chosen ones and
// those in force. The AV transducer is loaded over its old values. Returns the tables
// that could not be read, in the order they were loaded (limit standard, PK/QP, AV).
std::vector<TableLoadFailure> ApplyMeasurementSettings(MeasurementParams& params, DataStore& store,
                                                       const std::string& folder,
                                                       const TableSelection& selection);

// The dialog "测量设置": one group each for the limit standard, the PK/QP transducer
// and the AV transducer, each with a list of the tables of its kind in `sysdata` and
// buttons to create, change and delete them. OK stores the choice and reloads the
// tables; files created, changed or deleted here stay so whatever the dialog ends with.
//
// The main frame opens it on its records and working folder:
//     CSettingsDialog dialog(gParams, gStore, workingDirectory, [&] { /* repaint view */ });
//     dialog.exec();
class CSettingsDialog final : public TemplateDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingsDialog)

  public:
    // Refreshes everything that shows a limit (graph, lists, status panel), after OK
    // and after a table in force was rewritten in the editor.
    using RepaintView = std::function<void()>;
    // Asks whether the selected table may be deleted.
    using ConfirmDelete = std::function<bool()>;
    // Opens the table editor on a table (an empty name for a new one) and returns when
    // it is closed.
    using EditTable = std::function<void(const std::string& name, TableKind kind)>;

    CSettingsDialog(MeasurementParams& params, DataStore& store, std::string folder,
                    RepaintView repaintView, QWidget* parent = nullptr);
    ~CSettingsDialog() override;

    // Replace the question before a delete and the table editor (for tests).
    void SetDeleteConfirmation(ConfirmDelete confirm) { confirmDelete_ = std::move(confirm); }
    void SetTableEditor(EditTable editTable) { editTable_ = std::move(editTable); }

    QComboBox& Combo(TableKind kind) const;

  private:
    // A group box at a rectangle in dialog units.
    void AddFrame(const QString& title, const QRect& units);
    // A group's list and its New, Modify and Delete buttons.
    void AddGroup(TableKind kind, const QString& comboName);
    void FillCombo(TableKind kind);
    // The name of the combo's selected item; none without a selection.
    std::optional<std::string> SelectedName(TableKind kind) const;
    void OnNew(TableKind kind);
    void OnModify(TableKind kind);
    void OnDelete(TableKind kind);
    // After the editor wrote the table `name` (empty: nothing written).
    void TableSaved(TableKind kind, const std::string& name);
    void OnOk();

    MeasurementParams& params_;
    DataStore& store_;
    std::string folder_;
    RepaintView repaintView_;
    ConfirmDelete confirmDelete_;
    EditTable editTable_;
    std::array<QComboBox*, 3> combos_{};
};

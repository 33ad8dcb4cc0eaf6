#include "corrections/CSettingsDialog.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Cp936.h"
#include "platform/Messages.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"

namespace {

constexpr std::string_view kDeleteFailed = RAVUR_TRANSLATE_NOOP("Messages", "删除文件失败");

using NameFieldType = char[13];

NameFieldType& NameField(MeasurementParams& params, TableKind kind) {
    switch (kind) {
    case kPkQpTransducer:
        return params.transducerName;
    case kAvTransducer:
        return params.avTransducerName;
    case kLimitStandard:
    default:
        return params.limitName;
    }
}

constexpr std::array<TableKind, 3> kKinds = {kLimitStandard, kPkQpTransducer, kAvTransducer};

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString DisplayName(std::string_view cp936) {
    return FromUtf8(Cp936ToUtf8(cp936));
}

// Where a group's controls stand, in dialog units.
struct GroupLayout {
    QRect combo;
    std::array<QRect, 3> buttons; // New, Modify, Delete
};

constexpr std::array<GroupLayout, 3> kLayouts = {{
    {{21, 22, 119, 70}, {{{26, 42, 30, 12}, {63, 42, 30, 12}, {100, 42, 30, 12}}}},
    {{21, 85, 119, 69}, {{{26, 102, 30, 12}, {63, 102, 30, 12}, {100, 102, 30, 12}}}},
    {{23, 135, 118, 62}, {{{28, 156, 30, 12}, {64, 157, 30, 12}, {102, 157, 30, 12}}}},
}};

} // namespace

std::vector<TableLoadFailure> ApplyMeasurementSettings(MeasurementParams& params, DataStore& store,
                                                       const std::string& folder,
                                                       const TableSelection& selection) {
    for (TableKind kind : kKinds)
        if (const std::optional<std::string>& name = selection[kind])
            SetTextField(NameField(params, kind), *name);
    // The limit lines and the factors are what the new tables make them, also when a
    // name is now empty or its file is gone: the AV factors too, which are added to the
    // levels, and must not keep points of the table chosen before.
    store.limits = LimitTable{};
    store.pkqpTransducer = TransducerTable{};
    store.avTransducer = TransducerTable{};
    std::vector<TableLoadFailure> failures;
    // A braced list is evaluated in order: the limit standard, then PK/QP, then AV.
    for (const std::optional<TableLoadFailure>& failure :
         {LoadLimitStandard(params, store, folder),
          LoadTransducer(kPkQpTransducer, params, store, folder),
          LoadTransducer(kAvTransducer, params, store, folder)})
        if (failure)
            failures.push_back(*failure);
    // What the engineer chose now judges the measurement shown and every one opened
    // after it that brings no limit lines of its own.
    TakeTablesAsChosen(params, store);
    return failures;
}

CSettingsDialog::CSettingsDialog(MeasurementParams& params, DataStore& store, std::string folder,
                                 RepaintView repaintView, QWidget* parent)
    : TemplateDialog(tr("测量设置"), 218, 193, parent), params_(params), store_(store),
      folder_(std::move(folder)), repaintView_(std::move(repaintView)) {
    confirmDelete_ = [this] {
        QMessageBox box(QMessageBox::Information, FromUtf8(kAppTitle), tr("确认要删除吗?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.button(QMessageBox::Ok)->setText(tr("确定"));
        box.button(QMessageBox::Cancel)->setText(tr("取消"));
        return box.exec() == QMessageBox::Ok;
    };
    editTable_ = [this](const std::string& name, TableKind kind) {
        CCorrectionTableDialog editor(name, kind, folder_, this);
        editor.exec();
        TableSaved(kind, editor.savedName());
    };

    // In the order the keyboard visits them: each group's frames, its list and its
    // buttons, then OK and Cancel.
    AddFrame(tr("限值标准"), {7, 7, 148, 61});
    AddFrame(QString(), {13, 13, 136, 45});
    AddGroup(kLimitStandard, QStringLiteral("limitCombo"));
    AddFrame(tr("传导因子"), {7, 66, 148, 115});
    AddFrame(QStringLiteral("PK/QP"), {14, 74, 135, 43});
    AddGroup(kPkQpTransducer, QStringLiteral("pkqpCombo"));
    AddFrame(QStringLiteral("AV"), {15, 121, 134, 51});
    AddGroup(kAvTransducer, QStringLiteral("avCombo"));
    QPushButton* ok = AddButton(tr("确定"), QStringLiteral("ok"), {166, 21, 36, 15});
    QPushButton* cancel = AddButton(tr("取消"), QStringLiteral("cancel"), {166, 39, 36, 15});
    connect(ok, &QPushButton::clicked, this, &CSettingsDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    combos_[kLimitStandard]->setFocus(Qt::OtherFocusReason);
}

void CSettingsDialog::AddFrame(const QString& title, const QRect& units) {
    // Drawn as the platform draws group boxes: the title stands in the top line.
    auto* frame = new QGroupBox(title, this);
    frame->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 1px; }")
            .arg(QFontMetrics(font()).height() / 2));
    frame->setGeometry(DialogRect(units));
}

void CSettingsDialog::AddGroup(TableKind kind, const QString& comboName) {
    const GroupLayout& layout = kLayouts[kind];
    auto* combo = new QComboBox(this);
    combo->setObjectName(comboName);
    // A drop-down with an edit field, as the platform's; what is typed there is never
    // used, so nothing completes or inserts it.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // Qt's editable combo selects the item that matches the typed text when the field
    // loses the focus or takes Enter; here only the item chosen from the list counts.
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::returnPressed, combo, nullptr);
    // The layout's height is that of the field with its list dropped down.
    const QRect box = DialogRect(layout.combo);
    const int fieldHeight = combo->sizeHint().height();
    combo->setGeometry(box.x(), box.y(), box.width(), fieldHeight);
    const int itemHeight = QFontMetrics(font()).height() + 2;
    combo->setMaxVisibleItems(std::max(1, (box.height() - fieldHeight) / itemHeight));
    combos_[kind] = combo;
    FillCombo(kind);

    const QString number = QString::number(kind);
    QPushButton* add = AddButton(tr("新建"), QStringLiteral("new") + number, layout.buttons[0]);
    QPushButton* modify =
        AddButton(tr("修改"), QStringLiteral("modify") + number, layout.buttons[1]);
    QPushButton* remove =
        AddButton(tr("删除"), QStringLiteral("delete") + number, layout.buttons[2]);
    connect(add, &QPushButton::clicked, this, [this, kind] { OnNew(kind); });
    connect(modify, &QPushButton::clicked, this, [this, kind] { OnModify(kind); });
    connect(remove, &QPushButton::clicked, this, [this, kind] { OnDelete(kind); });
}

CSettingsDialog::~CSettingsDialog() = default;

QComboBox& CSettingsDialog::Combo(TableKind kind) const {
    return *combos_[kind];
}

void CSettingsDialog::FillCombo(TableKind kind) {
    QComboBox& combo = *combos_[kind];
    combo.clear();
    // The empty item stands first: choosing it selects no table of the kind.
    combo.addItem(QString(), QByteArray());

    const std::vector<std::string> names = ListCorrectionTables(folder_, kind);
    std::vector<std::pair<QString, std::string>> items;
    items.reserve(names.size());
    for (const std::string& name : names)
        items.emplace_back(DisplayName(name), name);
    // Sorted as the platform's sorted lists sort, ignoring the case of letters.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, name] : items)
        combo.addItem(text, QByteArray(name.data(), static_cast<qsizetype>(name.size())));

    // The stored name is found ignoring case; a table of exactly that name comes first.
    // When no file of the kind exists, or none matches, nothing is selected.
    int selected = -1;
    if (!names.empty()) {
        const std::string_view stored = GetTextField(NameField(params_, kind));
        const QString storedText = DisplayName(stored);
        for (int i = 0; i < combo.count(); ++i) {
            const QByteArray bytes = combo.itemData(i).toByteArray();
            if (std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
                stored) {
                selected = i;
                break;
            }
            if (selected < 0 &&
                QString::compare(combo.itemText(i), storedText, Qt::CaseInsensitive) == 0)
                selected = i;
        }
    }
    combo.setCurrentIndex(selected);
}

std::optional<std::string> CSettingsDialog::SelectedName(TableKind kind) const {
    const QComboBox& combo = *combos_[kind];
    const int index = combo.currentIndex();
    if (index < 0)
        return std::nullopt;
    const QByteArray bytes = combo.itemData(index).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void CSettingsDialog::TableSaved(TableKind kind, const std::string& name) {
    // A table in force (or chosen) that was just rewritten judges the measurement now,
    // whatever the dialog ends with: the file on disk has changed.
    if (ReloadSavedTable(folder_, kind, name, params_, store_) && repaintView_)
        repaintView_();
}

void CSettingsDialog::OnNew(TableKind kind) {
    // A table created here is listed from the next opening of the dialog.
    editTable_(std::string(), kind);
}

void CSettingsDialog::OnModify(TableKind kind) {
    // Only a selected table is opened; text typed into the field names none.
    const std::optional<std::string> name = SelectedName(kind);
    if (combos_[kind]->currentText().isEmpty() || !name || name->empty())
        return;
    editTable_(*name, kind);
}

void CSettingsDialog::OnDelete(TableKind kind) {
    QComboBox& combo = *combos_[kind];
    const std::optional<std::string> name = SelectedName(kind);
    if (combo.currentText().isEmpty() || !name || name->empty())
        return;
    if (!confirmDelete_())
        return;
    // The item goes first, so the list never offers a table whose removal was tried;
    // the stored name and the loaded tables stay until OK.
    combo.removeItem(combo.currentIndex());
    combo.setCurrentIndex(-1);
    if (!DeleteCorrectionTable(folder_, kind, *name))
        ShowMessage(kDeleteFailed, kAppTitle);
}

void CSettingsDialog::OnOk() {
    TableSelection selection;
    for (TableKind kind : kKinds)
        selection[kind] = SelectedName(kind);
    for (const TableLoadFailure& failure :
         ApplyMeasurementSettings(params_, store_, folder_, selection))
        ShowMessage(failure.message, kAppTitle);
    if (repaintView_)
        repaintView_();
    accept();
}

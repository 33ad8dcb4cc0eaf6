#include "corrections/CCorrectionTableDialog.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QValidator>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corrections/CEditableListCtrl.h"
#include "platform/Cp936.h"
#include "platform/Messages.h"
#include "platform/PainterDc.h"
#include "record/DataStore.h"
#include "record/NumberFormat.h"

namespace {

// The dialogs' font: "宋体" at 11 points, in pixels of a 96-dpi screen as the
// platform maps it (MulDiv(11, 96, 72)).
constexpr int kFontPoints = 11;
constexpr int kLogicalDpi = 96;

constexpr std::string_view kNameMissing = RAVUR_TRANSLATE_NOOP("Messages", "文件名不能为空");
// The name fields of the settings hold 12 bytes of code page 936 text.
constexpr std::size_t kMaxNameBytes = 12;

// Rounds a * b / c to the nearest integer, halves away from zero, as MulDiv does.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::string> ToCp936(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp936(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Accepts only names the settings can hold: code page 936 text of at most 12 bytes.
// A longer name could be written, but never listed or selected again.
class TableNameValidator final : public QValidator {
  public:
    explicit TableNameValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override {
        const std::optional<std::string> cp936 = ToCp936(input);
        return cp936 && cp936->size() <= kMaxNameBytes ? Acceptable : Invalid;
    }
};

// A loaded transducer keeps this much of its unit.
constexpr std::size_t kMaxUnitBytes = sizeof TransducerTable::unit - 1;

std::string Utf8Of(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// The unit field's text as the file is to state it, in code page 936; none when code
// page 936 cannot carry it or it would not stay one line.
std::optional<std::string> UnitToWrite(const QString& text) {
    std::optional<std::string> unit = Utf8ToCp936(TableUnit(Utf8Of(text)));
    // Neither code page has a control character's byte inside another character.
    if (unit && std::any_of(unit->begin(), unit->end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }))
        return std::nullopt;
    return unit;
}

// Takes no more of a unit than a loaded transducer keeps.
class TableUnitValidator final : public QValidator {
  public:
    explicit TableUnitValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override {
        const std::optional<std::string> cp936 = UnitToWrite(input);
        return cp936 && cp936->size() <= kMaxUnitBytes ? Acceptable : Invalid;
    }
};

enum Column { kNumberColumn = 0, kFreqColumn = 1, kLevelColumn = 2 };

} // namespace

// ---- TemplateDialog ----

TemplateDialog::TemplateDialog(const QString& caption, int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    InstallFontSubstitutes();
    QFont dialogFont(QString::fromUtf8("宋体"));
    dialogFont.setPixelSize(MulDiv(kFontPoints, kLogicalDpi, 72));
    setFont(dialogFont);
    const QFontMetrics metrics(dialogFont);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max(1, (alphabet / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
    setWindowTitle(caption);
    setFixedSize(DialogX(width), DialogY(height));
}

TemplateDialog::~TemplateDialog() = default;

int TemplateDialog::DialogX(int units) const {
    return MulDiv(units, baseX_, 4);
}
int TemplateDialog::DialogY(int units) const {
    return MulDiv(units, baseY_, 8);
}

QRect TemplateDialog::DialogRect(int x, int y, int width, int height) const {
    return QRect(DialogX(x), DialogY(y), DialogX(width), DialogY(height));
}

QPushButton* TemplateDialog::AddButton(const QString& text, const QString& name,
                                       const QRect& units) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // No button is the default one; Enter is handled in keyPressEvent.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(DialogRect(units));
    return button;
}

bool TemplateDialog::IsPlainEnter(const QKeyEvent& e) {
    const bool enter = e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
    const bool plain = e.modifiers() == Qt::NoModifier ||
                       (e.modifiers() == Qt::KeypadModifier && e.key() == Qt::Key_Enter);
    return enter && plain;
}

void TemplateDialog::keyPressEvent(QKeyEvent* e) {
    if (IsPlainEnter(*e)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- CCorrectionTableDialog ----

CCorrectionTableDialog::CCorrectionTableDialog(std::string tableName, TableKind tableKind,
                                               std::string folder, QWidget* parent)
    : TemplateDialog(tr("限值标准/传导因子对话框"), 223, 199, parent), tableKind_(tableKind),
      folder_(std::move(folder)) {
    auto* label = new QLabel(tr("限值标准/传导因子名:"), this);
    label->setGeometry(DialogRect(8, 8, 76, 9));

    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("tableName"));
    nameEdit_->setGeometry(DialogRect(88, 6, 117, 14));
    nameEdit_->setText(QString::fromUtf8(Cp936ToUtf8(tableName)));
    nameEdit_->setValidator(new TableNameValidator(nameEdit_));

    // The unit the table takes the levels to (an antenna factor's "dBuV/m"); a row of its
    // own below the name, which moves the list and the buttons down by as much.
    auto* unitLabel = new QLabel(tr("单位:"), this);
    unitLabel->setGeometry(DialogRect(8, 26, 76, 9));
    unitEdit_ = new QLineEdit(this);
    unitEdit_->setObjectName(QStringLiteral("unit"));
    unitEdit_->setGeometry(DialogRect(88, 24, 60, 14));
    unitEdit_->setValidator(new TableUnitValidator(unitEdit_));

    list_ = new CEditableListCtrl(this);
    list_->setObjectName(QStringLiteral("table"));
    list_->setGeometry(DialogRect(7, 43, 209, 127));
    list_->InsertColumn(tr("序号"), Qt::AlignHCenter, 60);
    list_->InsertColumn(tr("频率(MHz)"), Qt::AlignHCenter, 130);
    list_->InsertColumn(tr("电平(dBuV)"), Qt::AlignHCenter, 130);

    QPushButton* add = AddButton(tr("添加"), QStringLiteral("add"), {27, 176, 34, 12});
    QPushButton* remove = AddButton(tr("删除"), QStringLiteral("delete"), {69, 176, 34, 12});
    QPushButton* ok = AddButton(tr("确定"), QStringLiteral("ok"), {110, 176, 34, 12});
    QPushButton* cancel = AddButton(tr("取消"), QStringLiteral("cancel"), {154, 176, 34, 12});
    connect(add, &QPushButton::clicked, this, &CCorrectionTableDialog::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CCorrectionTableDialog::OnDelete);
    connect(ok, &QPushButton::clicked, this, &CCorrectionTableDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (!tableName.empty())
        LoadTable(tableName);
    // The list is the first control the keyboard reaches.
    list_->setFocus(Qt::OtherFocusReason);
}

CCorrectionTableDialog::~CCorrectionTableDialog() = default;

void CCorrectionTableDialog::LoadTable(const std::string& tableName) {
    // A table that cannot be read opens as an empty one, without a message.
    const std::optional<std::string> path = TablePath(folder_, tableKind_, tableName);
    if (!path)
        return;
    const std::optional<CorrectionTableFile> table = ReadCorrectionTableFile(*path);
    if (!table)
        return;
    // Shown as the file states it, even beyond what the field lets be typed, so that a
    // save writes back what was there.
    unitEdit_->setText(QString::fromUtf8(Cp936ToUtf8(table->unit)));
    for (const CorrectionPoint& point : table->points) {
        // The file counts its points from 0, the list from 1.
        const int row = list_->InsertItem(QString::number(static_cast<std::int64_t>(point.id) + 1));
        list_->SetItemText(row, kFreqColumn, FromUtf8(FormatFixed(point.freq, 3)));
        list_->SetItemText(row, kLevelColumn, FromUtf8(FormatFixed(point.level, 3)));
    }
}

void CCorrectionTableDialog::OnAdd() {
    const int n = list_->GetItemCount();
    const int row = list_->InsertItem(QString::number(n + 1));
    // The new row joins the selection and becomes the current one.
    list_->selectionModel()->setCurrentIndex(list_->model()->index(row, kNumberColumn),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
}

void CCorrectionTableDialog::OnDelete() {
    const int row = list_->FirstSelectedRow();
    if (row >= 0)
        list_->DeleteItem(row);
}

void CCorrectionTableDialog::keyPressEvent(QKeyEvent* e) {
    if (IsPlainEnter(*e)) {
        // Enter confirms where the user typed the name or the unit; on the list it has
        // nothing to confirm, since a cell's edit takes its own Enter and writing is for OK.
        QWidget* focus = focusWidget();
        if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled())
            button->click();
        else if (focus == nameEdit_ || focus == unitEdit_)
            OnOk();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape || e->matches(QKeySequence::Cancel)) {
        // Closing here would drop the typed table without a word; Cancel is the way to
        // leave without writing.
        e->accept();
        return;
    }
    TemplateDialog::keyPressEvent(e);
}

std::optional<std::vector<std::pair<QString, QString>>> CCorrectionTableDialog::CheckedRows() {
    // A number is plain ASCII, so the check reads the UTF-8 form just as well.
    auto check = [this](int row, int column) {
        const QByteArray utf8 = list_->GetItemText(row, column).toUtf8();
        return CheckTableCell(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    };
    int count = list_->GetItemCount();
    // Rows added and never filled at the end are spare ones: they carry no point, and
    // written they would be points at 0 MHz.
    while (count > 0 && check(count - 1, kFreqColumn) == CellCheck::kEmpty &&
           check(count - 1, kLevelColumn) == CellCheck::kEmpty)
        --count;
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        for (const int column : {kFreqColumn, kLevelColumn}) {
            const CellCheck result = check(row, column);
            if (result == CellCheck::kValid)
                continue;
            QString what;
            switch (result) {
            case CellCheck::kEmpty:
                what = tr("不能为空");
                break;
            case CellCheck::kOutOfRange:
                what = tr("超出范围(-1000000 到 1000000)");
                break;
            case CellCheck::kNotANumber:
            case CellCheck::kValid:
                what = tr("不是有效的数值");
                break;
            }
            const QTableWidgetItem* heading = list_->horizontalHeaderItem(column);
            const QString message = tr("第 %1 行 %2 %3")
                                        .arg(row + 1)
                                        .arg(heading ? heading->text() : QString())
                                        .arg(what);
            ShowMessage(message.toUtf8().toStdString(), kAppTitle);
            // Put the user straight into the cell to mend it.
            list_->selectionModel()->setCurrentIndex(list_->model()->index(row, kNumberColumn),
                                                     QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            list_->EditCell(row, column);
            return std::nullopt;
        }
        rows.emplace_back(list_->GetItemText(row, kFreqColumn),
                          list_->GetItemText(row, kLevelColumn));
    }
    return rows;
}

void CCorrectionTableDialog::OnOk() {
    list_->CommitEdit();
    const QString name = nameEdit_->text();
    if (name.isEmpty()) {
        ShowMessage(kNameMissing, kAppTitle);
        return;
    }
    const std::optional<std::vector<std::pair<QString, QString>>> cells = CheckedRows();
    if (!cells)
        return;
    // Texts that code page 936 cannot carry, or a name the path builder refuses, cannot
    // be written; the save then fails like any other.
    std::optional<std::string> cp936Name = ToCp936(name);
    const std::optional<std::string> unit = UnitToWrite(unitEdit_->text());
    bool complete = cp936Name && unit;
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(cells->size());
    for (auto it = cells->begin(); complete && it != cells->end(); ++it) {
        std::optional<std::string> freq = ToCp936(it->first);
        std::optional<std::string> level = ToCp936(it->second);
        complete = freq && level;
        if (complete)
            rows.emplace_back(std::move(*freq), std::move(*level));
    }
    // The dialog stays open on a failure, so the typed table is not lost with it.
    const std::string_view extension = TableExtension(tableKind_);
    const std::string shownName =
        (name + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size())))
            .toUtf8()
            .toStdString();
    const std::optional<std::string> path =
        cp936Name ? TablePath(folder_, tableKind_, *cp936Name) : std::nullopt;
    if (!complete || !path) {
        const QString why = path ? tr("：含有无法保存的字符") : tr("：不能用作文件名");
        ShowMessage(TrText("Messages", msg::kSaveFailed.data()) + "\n" + shownName +
                        why.toStdString(),
                    kAppTitle);
        return;
    }
    if (!WriteCorrectionTable(folder_, tableKind_, *cp936Name, rows, *unit)) {
        ShowMessage(SaveFailedText(shownName, errno), kAppTitle);
        return;
    }
    savedName_ = *cp936Name;
    accept();
}

#include "corrections/CCorrectionTableDialog.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corrections/CEditableListCtrl.h"
#include "platform/Cp936.h"
#include "platform/Messages.h"
#include "platform/PainterDc.h"
#include "record/NumberFormat.h"

namespace {

// The dialogs' font: "宋体" at 11 points, in pixels of a 96-dpi screen as the
// platform maps it (MulDiv(11, 96, 72)).
constexpr int kFontPoints = 11;
constexpr int kLogicalDpi = 96;

constexpr std::string_view kNameMissing = "文件名不能为空";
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

enum Column { kNumberColumn = 0, kFreqColumn = 1, kLevelColumn = 2 };

} // namespace

// ---- TemplateDialog ----

TemplateDialog::TemplateDialog(const QString& caption, int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    InstallFontSubstitutes();
    QFont dialogFont(QStringLiteral("宋体"));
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
    : TemplateDialog(QStringLiteral("限值标准/传导因子对话框"), 223, 181, parent),
      tableKind_(tableKind), folder_(std::move(folder)) {
    auto* label = new QLabel(QStringLiteral("限值标准/传导因子名:"), this);
    label->setGeometry(DialogRect(8, 8, 76, 9));

    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("tableName"));
    nameEdit_->setGeometry(DialogRect(88, 6, 117, 14));
    nameEdit_->setText(QString::fromUtf8(Cp936ToUtf8(tableName)));
    nameEdit_->setValidator(new TableNameValidator(nameEdit_));

    list_ = new CEditableListCtrl(this);
    list_->setObjectName(QStringLiteral("table"));
    list_->setGeometry(DialogRect(7, 25, 209, 127));
    list_->InsertColumn(QStringLiteral("序号"), Qt::AlignHCenter, 60);
    list_->InsertColumn(QStringLiteral("频率(MHz)"), Qt::AlignHCenter, 130);
    list_->InsertColumn(QStringLiteral("电平(dBuV)"), Qt::AlignHCenter, 130);

    QPushButton* add = AddButton(QStringLiteral("添加"), QStringLiteral("add"), {27, 158, 34, 12});
    QPushButton* remove =
        AddButton(QStringLiteral("删除"), QStringLiteral("delete"), {69, 158, 34, 12});
    QPushButton* ok = AddButton(QStringLiteral("确定"), QStringLiteral("ok"), {110, 158, 34, 12});
    QPushButton* cancel =
        AddButton(QStringLiteral("取消"), QStringLiteral("cancel"), {154, 158, 34, 12});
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
    const std::optional<std::vector<CorrectionPoint>> points = ReadCorrectionTable(*path);
    if (!points)
        return;
    for (const CorrectionPoint& point : *points) {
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
        // Enter confirms where the user typed the name; on the list it has nothing to
        // confirm, since a cell's edit takes its own Enter and writing is for OK.
        QWidget* focus = focusWidget();
        if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled())
            button->click();
        else if (focus == nameEdit_)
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

void CCorrectionTableDialog::OnOk() {
    list_->CommitEdit();
    const QString name = nameEdit_->text();
    if (name.isEmpty()) {
        ShowMessage(kNameMissing, kAppTitle);
        return;
    }
    // Texts that code page 936 cannot carry, or a name the path builder refuses, cannot
    // be written; the save then fails like any other.
    std::optional<std::string> cp936Name = ToCp936(name);
    bool complete = cp936Name.has_value();
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(static_cast<std::size_t>(list_->GetItemCount()));
    for (int row = 0; complete && row < list_->GetItemCount(); ++row) {
        std::optional<std::string> freq = ToCp936(list_->GetItemText(row, kFreqColumn));
        std::optional<std::string> level = ToCp936(list_->GetItemText(row, kLevelColumn));
        complete = freq && level;
        if (complete)
            rows.emplace_back(std::move(*freq), std::move(*level));
    }
    if (!complete || !WriteCorrectionTable(folder_, tableKind_, *cp936Name, rows)) {
        // The dialog stays open, so the typed table is not lost with the failure.
        ShowMessage(msg::kSaveFailed, kAppTitle);
        return;
    }
    accept();
}

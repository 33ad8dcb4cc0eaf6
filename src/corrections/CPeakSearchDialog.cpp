#include "corrections/CPeakSearchDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Messages.h"

CPeakSearchDialog::CPeakSearchDialog(const PeakSearchSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("峰值搜索"));
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setRange(1, kFinalTestRows);
    count_->setValue(settings.count);
    spacing_ = new QSpinBox(this);
    spacing_->setObjectName(QStringLiteral("spacing"));
    spacing_->setRange(0, 1000000);
    spacing_->setValue(settings.spacing);
    within_ = new QLineEdit(this);
    within_->setObjectName(QStringLiteral("within"));
    if (settings.within)
        within_->setText(QString::number(*settings.within));
    within_->setPlaceholderText(QStringLiteral("不限"));

    auto* withinRow = new QHBoxLayout;
    withinRow->addWidget(new QLabel(QStringLiteral("只取距限值"), this));
    withinRow->addWidget(within_);
    withinRow->addWidget(new QLabel(QStringLiteral("dB 以内的峰值（空：不限）"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("每个列表的峰值数:"), count_);
    form->addRow(QStringLiteral("两峰值的最小间隔(扫描点):"), spacing_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok, &QPushButton::clicked, this, &CPeakSearchDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(withinRow);
    layout->addWidget(buttons);
}

CPeakSearchDialog::~CPeakSearchDialog() = default;

std::optional<PeakSearchSettings> CPeakSearchDialog::Settings() const {
    PeakSearchSettings s;
    s.count = count_->value();
    s.spacing = spacing_->value();
    const QString text = within_->text().trimmed();
    if (text.isEmpty()) {
        s.within = std::nullopt;
        return s;
    }
    // A point or, where the user's language writes one, a comma.
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(text, &ok);
    if (!ok || !(v >= 0))
        return std::nullopt;
    s.within = v;
    return s;
}

void CPeakSearchDialog::OnOk() {
    if (!Settings()) {
        ShowMessage("距限值的 dB 数须为不小于 0 的数，或留空", "Ravur");
        within_->setFocus();
        return;
    }
    accept();
}

bool RunPeakSearch(DataStore& store, QWidget* parent) {
    // The values chosen last time in this run come back.
    static PeakSearchSettings last;
    CPeakSearchDialog dialog(last, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    last = *dialog.Settings();
    FillFinalTestsFromPeaks(store, last);
    return true;
}

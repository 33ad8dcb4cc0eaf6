#include "corrections/CPeakSearchDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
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
    setWindowTitle(tr("峰值搜索"));
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setRange(1, kMaxPeaks);
    excursion_ = new QDoubleSpinBox(this);
    excursion_->setObjectName(QStringLiteral("excursion"));
    excursion_->setDecimals(1);
    excursion_->setRange(0, 200);
    excursion_->setSingleStep(1);
    separation_ = new QDoubleSpinBox(this);
    separation_->setObjectName(QStringLiteral("separation"));
    separation_->setDecimals(3);
    separation_->setRange(0, 1);
    separation_->setSingleStep(0.005);
    within_ = new QLineEdit(this);
    within_->setObjectName(QStringLiteral("within"));
    within_->setPlaceholderText(tr("不限"));
    Show(settings);

    auto* withinRow = new QHBoxLayout;
    withinRow->addWidget(new QLabel(tr("只取距限值"), this));
    withinRow->addWidget(within_);
    withinRow->addWidget(new QLabel(tr("dB 以内的峰值（空：不限）"), this));
    auto* form = new QFormLayout;
    form->addRow(tr("每个列表的峰值数"), count_);
    form->addRow(tr("最小峰值偏移(dB)"), excursion_);
    form->addRow(tr("最小间隔(频率轴的比例)"), separation_);

    // What the lists hold afterwards is no final measurement: the reader must know.
    note_ = new QLabel(tr("注：搜索所得的准峰值列表，电平是主扫描迹线（峰值检波）在峰值处的"
                          "电平，与准峰值限值比较，并非准峰值测量结果；平均值列表取自平均值"
                          "迹线。峰值偏移：峰值高出两侧谷底（取较高者）的 dB 数；间隔按整个"
                          "频率轴（对数轴按对数）计算。"),
                       this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* defaults = buttons->addButton(tr("默认值"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaults"));
    QPushButton* ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(defaults, &QPushButton::clicked, this, [this] { Show(PeakSearchSettings{}); });
    connect(ok, &QPushButton::clicked, this, &CPeakSearchDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(withinRow);
    layout->addWidget(note_);
    layout->addWidget(buttons);
}

CPeakSearchDialog::~CPeakSearchDialog() = default;

void CPeakSearchDialog::Show(const PeakSearchSettings& settings) {
    count_->setValue(settings.count);
    excursion_->setValue(settings.excursion);
    separation_->setValue(settings.separation);
    within_->setText(settings.within ? QString::number(*settings.within) : QString());
}

std::optional<PeakSearchSettings> CPeakSearchDialog::Settings() const {
    PeakSearchSettings s;
    s.count = count_->value();
    s.excursion = excursion_->value();
    s.separation = separation_->value();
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
        ShowMessage(tr("距限值的 dB 数须为不小于 0 的数，或留空").toStdString(), "Ravur");
        within_->setFocus();
        return;
    }
    accept();
}

std::string PeakSearchOutcome(const std::array<int, 2>& found, int asked) {
    if (found[0] == 0 && found[1] == 0)
        return CPeakSearchDialog::tr("没有找到峰值").toStdString();
    if (found[0] >= asked && found[1] >= asked)
        return {};
    return CPeakSearchDialog::tr(
               "准峰值列表找到 %1 个峰值，平均值列表找到 %2 个峰值（每个列表要求 %3 个）")
        .arg(found[0])
        .arg(found[1])
        .arg(asked)
        .toStdString();
}

PeakSearchSettings& LastPeakSearchSettings() {
    static PeakSearchSettings last;
    return last;
}

bool RunPeakSearch(DataStore& store, const FrequencyAxis& axis, QWidget* parent,
                   const std::function<void()>& filled) {
    // The values chosen last time in this run come back.
    PeakSearchSettings& last = LastPeakSearchSettings();
    CPeakSearchDialog dialog(last, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    last = *dialog.Settings();
    // Measured final tests are the file's results; peak candidates replace them only
    // when the user says so.
    const int fromFile = FinalTestRowsFromFile(store);
    if (fromFile > 0 && !AskQuestion(ReplaceFinalTestsQuestion(fromFile), "Ravur"))
        return false;
    const std::array<int, 2> found = FillFinalTestsFromPeaks(store, axis, last);
    if (filled)
        filled();
    const std::string outcome = PeakSearchOutcome(found, last.count);
    if (!outcome.empty())
        ShowMessage(outcome, "Ravur");
    return true;
}

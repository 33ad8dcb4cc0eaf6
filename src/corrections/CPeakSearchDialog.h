#pragma once

#include <QDialog>

#include <optional>

#include "corrections/PeakSearch.h"

class QLineEdit;
class QSpinBox;

// The peak search: how many peaks each final-test list takes, how far apart two peaks
// lie at least, and how far below the limit a peak may lie. OK fills the lists from
// the traces; Cancel changes nothing.
class CPeakSearchDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPeakSearchDialog)

public:
    explicit CPeakSearchDialog(const PeakSearchSettings& settings, QWidget* parent = nullptr);
    ~CPeakSearchDialog() override;

    // What the fields say; no value while the margin field holds no number.
    std::optional<PeakSearchSettings> Settings() const;

    QSpinBox* countField() const { return count_; }
    QSpinBox* spacingField() const { return spacing_; }
    QLineEdit* withinField() const { return within_; }

private:
    void OnOk();

    QSpinBox* count_ = nullptr;
    QSpinBox* spacing_ = nullptr;
    QLineEdit* within_ = nullptr;
};

// Runs the dialog over the store: on OK the quasi-peak list takes the peaks of the main
// trace and the average list those of the average trace. True when it did.
bool RunPeakSearch(DataStore& store, QWidget* parent);

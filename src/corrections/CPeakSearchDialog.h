#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "corrections/PeakSearch.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The peak search: how many peaks each final-test list takes, how far a peak must
// stand out of the trace, how far apart two peaks lie at least (a fraction of the
// frequency axis), and how far below the limit a peak may lie. OK fills the lists from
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
    QDoubleSpinBox* excursionField() const { return excursion_; }
    QDoubleSpinBox* separationField() const { return separation_; }
    QLineEdit* withinField() const { return within_; }
    QLabel* note() const { return note_; }

  private:
    void Show(const PeakSearchSettings& settings);
    void OnOk();

    QSpinBox* count_ = nullptr;
    QDoubleSpinBox* excursion_ = nullptr;
    QDoubleSpinBox* separation_ = nullptr;
    QLineEdit* within_ = nullptr;
    QLabel* note_ = nullptr;
};

// What a search that found `found` peaks (quasi-peak, average) of `asked` in each list
// has to tell: nothing when each list took all it asked for.
std::string PeakSearchOutcome(const std::array<int, 2>& found, int asked);

// The values the dialog was last confirmed with in this run, the defaults before: it
// opens with them, and the marker's peak keys walk the peaks they define.
PeakSearchSettings& LastPeakSearchSettings();

// Runs the dialog over the store: on OK the quasi-peak list takes the peaks of the main
// trace and the average list those of the average trace, separated on `axis`; then
// `filled` runs (the lists shown anew) and a list that took fewer than asked is told
// through the message seam. Where the lists hold rows read from the file, the user is
// asked first whether the peaks replace them; no leaves them. True when it searched.
bool RunPeakSearch(DataStore& store, const FrequencyAxis& axis, QWidget* parent,
                   const std::function<void()>& filled = {});

#pragma once

#include <QFrame>
#include <QString>

#include "panels/VerdictNote.h"

class QLineEdit;
class QPlainTextEdit;
struct Judgement;

// The measurement status panel on the right of the view: under the title "测量状态"
// a read-only text with the detector, the scan ranges, the measurement time, the
// selected tables and the test's description. It keeps no copy of the record: the
// text is rebuilt from the global records at every paint. Any key or mouse event that
// reaches the panel sends the keyboard focus back to the view it sits in, so the arrow
// keys keep moving the marker. Under the text stands the verdict of the measurement with
// its grounds, judged on the rows the lists show: it is given whenever they are refilled.
class CStatusPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStatusPanel)

  public:
    explicit CStatusPanel(QWidget* parent = nullptr);
    ~CStatusPanel() override;

    // Shows the verdict with its grounds under the status text.
    void ShowVerdict(const Judgement& judgement);
    const VerdictNote& verdictNote() const { return note_; }

    QLineEdit* titleEdit() const { return titleEdit_; }
    QPlainTextEdit* statusEdit() const;
    // The frame around the title, which the layout places.
    QFrame* titleFrame() const { return titleFrame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class StatusEdit;

    void OnSize();
    void WatchInput(QWidget* widget);

    QFrame* titleFrame_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    StatusEdit* statusEdit_ = nullptr;
    QString shownText_;
    VerdictNote note_;
};

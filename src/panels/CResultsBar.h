#pragma once

#include <QWidget>

class QGroupBox;
class QRadioButton;
class QTableWidget;
struct DataStore;

// What the results bar asks of the view it lies in: the axis choice redraws the graph.
class ResultsBarHost {
  public:
    virtual void InvalidateGraph() = 0;

  protected:
    ResultsBarHost() = default;
    ResultsBarHost(const ResultsBarHost&) = default;
    ResultsBarHost& operator=(const ResultsBarHost&) = default;
    ~ResultsBarHost() = default;
};

// The final-test results bar along the bottom of the view: the quasi-peak points on
// the left, the average points beside them, each with its frequency, level, the limit
// at that frequency and the margin to it; at the right end the choice between a
// logarithmic and a linear frequency axis.
class CResultsBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResultsBar)

  public:
    explicit CResultsBar(QWidget* parent = nullptr);
    ~CResultsBar() override;

    // Refills both lists from the final-test tables; the limit and margin cells come
    // from the store's limit table. Lists the peak search filled head the quasi-peak
    // level column "峰值电平".
    void RefreshFinalTestLists(const DataStore& store);

    QTableWidget* qpList() const { return qpList_; }
    QTableWidget* avList() const { return avList_; }
    QRadioButton* logButton() const { return logButton_; }
    QRadioButton* linearButton() const { return linearButton_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnSize();
    void OnRadioLog();
    void OnRadioLinear();
    void InvalidateGraph();

    QTableWidget* avList_ = nullptr;
    QTableWidget* qpList_ = nullptr;
    QGroupBox* axisGroup_ = nullptr;
    QRadioButton* logButton_ = nullptr;
    QRadioButton* linearButton_ = nullptr;
    int groupLeft_ = 0;       // the axis group's place in the dialog's layout
    bool peakLevels_ = false; // the quasi-peak list shows the peak search's levels
};

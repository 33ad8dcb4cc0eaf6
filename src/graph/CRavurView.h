#pragma once

#include <functional>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "corrections/PeakSearch.h"
#include "graph/GraphView.h"
#include "graph/TraceIndex.h"
#include "judgement/Judgement.h"
#include "panels/CResultsBar.h"
#include "platform/Geometry.h"
#include "record/DocumentView.h"
#include "record/ReferenceScans.h"

class CRavurDoc;
class SpectrumTrace;
class CStatusPanel;
class CResultsBar;

// The single view: the spectrum graph in the upper left of its client area, the
// status panel on the right and the results bar along the bottom. A repaint draws the
// whole client area into an image and copies it in one step, and the background is
// never erased, so the graph does not flicker.
class CRavurView final : public QWidget, public DocumentView, public ResultsBarHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRavurView)

  public:
    explicit CRavurView(CRavurDoc* doc, QWidget* parent = nullptr);
    ~CRavurView() override;

    CRavurDoc* GetDocument() const { return doc_; }

    // The document opened another file, or read its file again.
    void OnDocumentOpened() override;
    void OnDocumentReloaded() override;

    // Members of the view, as the graph, zoom and marker code use them.
    int markerInitPending = 1;
    float scanMarkerLevel = 0.0f;
    float scanMarkerFreq = 0.009f;
    float avMarkerLevel = 0.0f;
    float avMarkerFreq = 0.0f;
    int markerOn = 0;
    Rect graphArea;
    int zoomed = 0;
    int zoomArmed = 0;
    int zoomDragged = 0;
    int zoomAllowed = 1;
    Point dragStart;
    Point dragEnd;
    float savedLevelBottom = 0.0f;
    float savedLevelTop = 0.0f;
    float zoomStopFreq = 0.0f;
    float zoomStartFreq = 0.0f;
    Rect plotRect;
    Rect clientRect;
    // The delta reference of the marker: a point the main marker is measured against.
    int deltaMarkerOn = 0;
    float deltaMarkerFreq = 0.0f;
    float deltaMarkerLevel = 0.0f;

    CResultsBar* resultsBar() const { return resultsBar_; }
    CStatusPanel* statusPanel() const { return statusPanel_; }

    // What the drawing code needs of the view: the records and the zoom state.
    PlotView GetPlotView() const;

    // Refills the two lists of the results bar from the final-test tables and the limit
    // table in force, and the status panel's verdict with them: after an open, a peak
    // search or a change of the limit standard.
    void RefreshFinalTestLists();
    // After the tables in force changed (the settings confirmed, a table saved): a file
    // whose levels take the transducers is read again, corrected by the tables now in
    // force; the lists and the verdict are refreshed in every case.
    void OnTablesInForceChanged();
    // Repaints the graph after a change that affects it.
    void InvalidateGraph() override;
    // The same after a change of the frequency or level range, whose labels may reach
    // past the graph area.
    void InvalidateGraphAndRangeLabels();
    // Repaints the whole view, panels included.
    void InvalidateAll();

    // Draws the screen graph: unit label, plot frame with limit lines and traces,
    // marker.
    void DrawGraph(Dc& dc);

    // The graph commands.
    void OnZoom();    // arms the zoom: the next drag selects the range
    void OnRestore(); // back to the full view and the levels before the zoom
    bool ZoomEnabled() const { return zoomAllowed == 1; }
    bool RestoreEnabled() const { return zoomAllowed != 1; }
    void OnLevelTopUp();
    void OnLevelTopDown();
    void OnLevelBottomUp();
    void OnLevelBottomDown();
    void OnMarker();                // the marker on or off
    void OnEditCopy();              // the graph and the final-test rows to the clipboard
    void MoveMarker(int direction); // 0 right, 1 left, 2 up (fifty right), 3 down
    // The measuring keys of the marker, while it is on: both markers to the highest
    // point of their traces within the frequencies shown; the main marker to the next
    // peak right or left of it, peaks as the peak search takes them with its last
    // values; the delta reference set at the main marker's point, or removed.
    void MoveMarkerToHighest();
    void MoveMarkerToPeak(bool right);
    void OnDeltaMarker();
    // A click at client point `at` in the plot, while the marker is on: the main
    // marker to the main trace's point nearest the frequency under it.
    void PlaceMarkerAt(Point at);
    // The level range to the 10 dB steps that enclose every point shown.
    void OnFitLevelRange();
    // After the file shown was read again: each marker keeps its place, on its trace's
    // point nearest its frequency, with that point's level.
    void KeepMarkersOnReload();
    // The traces the graph draws, whose points the level range is fitted to.
    std::vector<const SpectrumTrace*> ShownTraces() const;

    // The reference scans laid over the measurement. They belong to the view: opening
    // another measurement keeps them, and nothing saves them.
    const ReferenceScans& References() const { return references_; }
    // Reads `path` as one more reference. False, with nothing changed and the message
    // shown that opening the file gives (or the one that there are four already), when
    // it cannot be added; `why` receives the reason in plain words, for the command line.
    bool OpenReference(const QString& path, QString* why = nullptr);
    // "打开参考曲线...": the open dialog, then OpenReference.
    void OnFileOpenReference();
    // "清除参考曲线": every reference goes.
    void OnClearReferences();
    // The dialog of OnFileOpenReference, replaceable by tests: the chosen path, or an
    // empty string on cancel.
    void SetReferenceDialog(std::function<QString()> dialog) {
        referenceDialog_ = std::move(dialog);
    }

  signals:
    // The zoom and restore commands became enabled or disabled.
    void zoomStateChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The arrow keys move the marker whichever part of the view has the focus, and go
    // on to their usual handling.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnSize(int width, int height);
    // The whole client area as a paint draws it.
    QImage RenderClient();
    void SetZoomAllowed(int allowed);

    CRavurDoc* doc_;
    const QEvent* lastKey_ = nullptr;
    quint64 lastKeyTime_ = 0;
    QPointer<QWidget> lastReceiver_;
    // A press while the zoom is not armed, until the mouse moves away or is released:
    // a release then is a click that places the marker.
    bool clickPending_ = false;
    Point clickFrom_;
    CStatusPanel* statusPanel_ = nullptr;
    CResultsBar* resultsBar_ = nullptr;
    // Made again whenever a trace changes, so that a repaint does not walk every point.
    TraceIndexes traceIndexes_;
    // The main trace's peaks as the peak keys walk them, kept while what they were found
    // with stays: a search over millions of points takes longer than a key press may.
    struct MarkerPeaks {
        std::uint64_t generation = 0;
        LimitTable limits{};
        FrequencyAxis axis;
        double excursion = -1;
        double separation = -1;
        std::vector<std::size_t> peaks;
    };
    MarkerPeaks markerPeaks_;
    const std::vector<std::size_t>& MainTracePeaks();
    ReferenceScans references_;
    // The judgement of the measurement shown, made whenever the lists are refilled: the
    // status panel's. A report judges the records it prints itself.
    Judgement judgement_;
    std::function<QString()> referenceDialog_;
};

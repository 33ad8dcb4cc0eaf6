#include "graph/CRavurView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include "corrections/CorrectionTable.h"
#include "corrections/CPeakSearchDialog.h"
#include "corrections/FinalTestRows.h"
#include "corrections/LimitLookup.h"
#include "graph/Marker.h"
#include "graph/MarkerMeasures.h"
#include "graph/MarkerSearch.h"
#include "graph/PlotFrame.h"
#include "graph/ReferenceTraces.h"
#include "graph/Zoom.h"
#include "judgement/Judgement.h"
#include "panels/CResultsBar.h"
#include "panels/CStatusPanel.h"
#include "platform/Messages.h"
#include "platform/PainterDc.h"
#include "platform/WorkingDirectory.h"
#include "record/CRavurDoc.h"
#include "record/Globals.h"

namespace {

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

CRavurView::CRavurView(CRavurDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    // The whole client area is painted on every paint; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The status panel first, then the results bar; both hidden until the first layout.
    statusPanel_ = new CStatusPanel(this);
    resultsBar_ = new CResultsBar(this);
    statusPanel_->hide();
    resultsBar_->hide();
    if (doc_)
        doc_->SetView(this);
    // The rubber band follows the mouse also while no button is held.
    setMouseTracking(true);
    qApp->installEventFilter(this);
    referenceDialog_ = [] { return CRavurDoc::RunOpenDialog(tr("打开参考曲线")); };
}

CRavurView::~CRavurView() = default;

void CRavurView::OnDocumentOpened() {
    markerInitPending = 1;
    // File's own lines named as a standard of the library are held to it.
    CompareFileLinesWithLibrary(workingDirectory, gStore);
    RefreshFinalTestLists();
    InvalidateAll();
}

void CRavurView::OnDocumentReloaded() {
    KeepMarkersOnReload();
    CompareFileLinesWithLibrary(workingDirectory, gStore);
    RefreshFinalTestLists();
    InvalidateAll();
}

PlotView CRavurView::GetPlotView() const {
    return PlotView{gParams, gStore, ZoomState{zoomed, zoomStartFreq, zoomStopFreq}, &traceIndexes_,
                    &references_};
}

void CRavurView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CRavurView::OnSize(int width, int height) {
    clientRect = Rect{0, 0, width, height};
    const int w = clientRect.Width();
    const int h = clientRect.Height();
    plotRect = Rect{4 * w / 100, 10 * h / 100, 76 * w / 100, 70 * h / 100};
    graphArea = Rect{0, 0, 79 * clientRect.right / 100, 80 * clientRect.bottom / 100};
    statusPanel_->setGeometry(80 * w / 100, 0, 20 * w / 100, 80 * h / 100);
    statusPanel_->show();
    resultsBar_->setGeometry(0, 80 * h / 100, 100 * w / 100, 20 * h / 100);
    resultsBar_->show();
}

void CRavurView::paintEvent(QPaintEvent* /*event*/) {
    if (markerInitPending == 1) {
        // Both markers go to the start of the axis; a trace without a point there
        // keeps its level until the marker drawing takes the first point's.
        const float start = static_cast<float>(DisplayStartFreq(gParams));
        scanMarkerFreq = start;
        if (auto level = gStore.scanTrace.Find(start))
            scanMarkerLevel = *level;
        avMarkerFreq = start;
        if (auto level = gStore.avTrace.Find(start))
            avMarkerLevel = *level;
        markerInitPending = 0;
    }

    const QImage image = RenderClient();
    if (image.isNull())
        return;
    QPainter screen(this);
    screen.drawImage(0, 0, image);
}

QImage CRavurView::RenderClient() {
    const int w = clientRect.Width();
    const int h = clientRect.Height();
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        PainterDc dc(painter);
        dc.FillSolidRect(Rect{0, 0, w, h}, Rgb(255, 255, 255));
        DrawGraph(dc);
        if (zoomArmed == 1 && zoomDragged == 1) {
            // The rubber band stays inside the plot, and so do the stored drag points.
            dragStart.x = std::clamp(dragStart.x, plotRect.left, plotRect.right);
            dragEnd.x = std::clamp(dragEnd.x, plotRect.left, plotRect.right);
            dragStart.y = std::clamp(dragStart.y, plotRect.top, plotRect.bottom);
            dragEnd.y = std::clamp(dragEnd.y, plotRect.top, plotRect.bottom);
            dc.MoveTo(dragStart.x, dragStart.y);
            dc.LineTo(dragEnd.x, dragStart.y);
            dc.LineTo(dragEnd.x, dragEnd.y);
            dc.LineTo(dragStart.x, dragEnd.y);
            dc.LineTo(dragStart.x, dragStart.y);
        }
    }
    return image;
}

void CRavurView::OnEditCopy() {
    // The graph as the screen shows it, and the final-test rows as the lists show them,
    // a row a line and a cell a tab, for a document or a spreadsheet.
    auto* data = new QMimeData;
    const QImage client = RenderClient();
    if (!client.isNull())
        data->setImageData(client.copy(ToQRect(graphArea)));
    std::string text = "list\tindex\tfrequency (MHz)\tlevel\tlimit\tmargin\n";
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : FinalTestRows(gStore, column)) {
            text += column == 0 ? "QP" : "AV";
            for (const std::string& cell : row.cells)
                text += "\t" + cell;
            text += '\n';
        }
    }
    data->setText(QString::fromStdString(text));
    QGuiApplication::clipboard()->setMimeData(data);
}

void CRavurView::DrawGraph(Dc& dc) {
    DrawUnitLabel(dc, LevelUnitText(gParams, gStore), clientRect);
    DrawPlotFrame(GetPlotView(), dc, 0, plotRect);
    if (markerOn == 1 && !gStore.scanTrace.Empty()) {
        MarkerPosition scan{scanMarkerFreq, scanMarkerLevel}, av{avMarkerFreq, avMarkerLevel};
        DrawMarker(GetPlotView(), dc, plotRect, clientRect, scan, av);
        DrawReferenceReadout(GetPlotView(), dc, plotRect, scan.freq, scan.level);
        scanMarkerLevel = scan.level;
        avMarkerLevel = av.level;
        std::optional<MarkerPosition> delta;
        if (deltaMarkerOn == 1)
            delta = MarkerPosition{deltaMarkerFreq, deltaMarkerLevel};
        DrawMarkerMeasures(GetPlotView(), dc, plotRect, clientRect, scan, delta);
    }
}

void CRavurView::SetZoomAllowed(int allowed) {
    zoomAllowed = allowed;
    emit zoomStateChanged();
}

void CRavurView::OnZoom() {
    zoomArmed = 1;
    SetZoomAllowed(0);
}

void CRavurView::OnRestore() {
    if (zoomDragged != 1)
        return;
    zoomed = 0;
    zoomArmed = 0;
    zoomDragged = 0;
    gParams.levelTop = savedLevelTop;
    gParams.levelBottom = savedLevelBottom;
    SetZoomAllowed(1);
    InvalidateGraphAndRangeLabels();
}

void CRavurView::OnLevelTopUp() {
    ApplyLevelCommand(gParams, LevelCommand::TopUp);
    InvalidateGraphAndRangeLabels();
}

void CRavurView::OnLevelTopDown() {
    ApplyLevelCommand(gParams, LevelCommand::TopDown);
    InvalidateGraphAndRangeLabels();
}

void CRavurView::OnLevelBottomUp() {
    ApplyLevelCommand(gParams, LevelCommand::BottomUp);
    InvalidateGraphAndRangeLabels();
}

void CRavurView::OnLevelBottomDown() {
    ApplyLevelCommand(gParams, LevelCommand::BottomDown);
    InvalidateGraphAndRangeLabels();
}

void CRavurView::OnMarker() {
    markerOn = markerOn == 0 ? 1 : 0;
    InvalidateGraph();
}

void CRavurView::MoveMarker(int direction) {
    if (markerOn == 0)
        return;
    MarkerPosition scan{scanMarkerFreq, scanMarkerLevel}, av{avMarkerFreq, avMarkerLevel};
    MoveTraceMarker(gParams, gStore.scanTrace, direction, scan);
    MoveTraceMarker(gParams, gStore.avTrace, direction, av);
    scanMarkerFreq = scan.freq;
    scanMarkerLevel = scan.level;
    avMarkerFreq = av.freq;
    avMarkerLevel = av.level;
    InvalidateGraph();
}

void CRavurView::MoveMarkerToHighest() {
    if (markerOn == 0)
        return;
    const auto [f0, f1] = FreqRange(gParams, GetPlotView().zoom);
    auto put = [f0, f1](const SpectrumTrace& trace, float& freq, float& level) {
        if (auto i = HighestPointIn(trace.Points(), f0, f1)) {
            freq = trace[*i].freq;
            level = trace[*i].level;
        }
    };
    put(gStore.scanTrace, scanMarkerFreq, scanMarkerLevel);
    put(gStore.avTrace, avMarkerFreq, avMarkerLevel);
    InvalidateGraph();
}

const std::vector<std::size_t>& CRavurView::MainTracePeaks() {
    // The peaks the search would list, had a list no end: separated on the whole axis
    // the graph draws, as the peak search command separates them.
    const PeakSearchSettings& settings = LastPeakSearchSettings();
    const FrequencyAxis axis{DisplayStartFreq(gParams), DisplayStopFreq(gParams),
                             gParams.logFreqAxis == 1};
    MarkerPeaks& cached = markerPeaks_;
    const std::uint64_t generation = gStore.scanTrace.Generation();
    const bool same = cached.generation == generation && cached.excursion == settings.excursion &&
                      cached.separation == settings.separation && cached.axis.start == axis.start &&
                      cached.axis.stop == axis.stop &&
                      cached.axis.logarithmic == axis.logarithmic &&
                      std::memcmp(&cached.limits, &gStore.limits, sizeof cached.limits) == 0;
    if (!same) {
        cached.peaks = SeparatedPeaks(gStore.scanTrace.Points(), gStore.limits, kQpLine, axis,
                                      settings.excursion, settings.separation);
        cached.generation = generation;
        cached.excursion = settings.excursion;
        cached.separation = settings.separation;
        cached.axis = axis;
        std::memcpy(&cached.limits, &gStore.limits, sizeof cached.limits);
    }
    return cached.peaks;
}

void CRavurView::MoveMarkerToPeak(bool right) {
    if (markerOn == 0)
        return;
    const auto points = gStore.scanTrace.Points();
    if (auto i = NextPeak(points, MainTracePeaks(), scanMarkerFreq, right)) {
        scanMarkerFreq = points[*i].freq;
        scanMarkerLevel = points[*i].level;
        InvalidateGraph();
    }
}

void CRavurView::OnDeltaMarker() {
    if (markerOn == 0 || gStore.scanTrace.Empty())
        return;
    deltaMarkerOn = deltaMarkerOn == 0 ? 1 : 0;
    deltaMarkerFreq = scanMarkerFreq;
    deltaMarkerLevel = scanMarkerLevel;
    InvalidateGraph();
}

void CRavurView::PlaceMarkerAt(Point at) {
    if (markerOn == 0 || gStore.scanTrace.Empty())
        return;
    if (at.x < plotRect.left || at.x > plotRect.right || at.y < plotRect.top ||
        at.y > plotRect.bottom)
        return;
    const auto f = XToFreq(gParams, GetPlotView().zoom, at.x - plotRect.left, plotRect);
    if (!f)
        return;
    if (auto i = NearestPoint(gStore.scanTrace.Points(), *f, gParams.logFreqAxis == 1)) {
        scanMarkerFreq = gStore.scanTrace[*i].freq;
        scanMarkerLevel = gStore.scanTrace[*i].level;
        InvalidateGraph();
    }
}

std::vector<const SpectrumTrace*> CRavurView::ShownTraces() const {
    std::vector<const SpectrumTrace*> traces{&gStore.scanTrace, &gStore.avTrace};
    for (std::size_t i = 0; i < references_.Size(); ++i) {
        traces.push_back(&references_[i].scanTrace);
        traces.push_back(&references_[i].avTrace);
    }
    return traces;
}

void CRavurView::OnFitLevelRange() {
    auto [f0, f1] = FreqRange(gParams, GetPlotView().zoom);
    if (!(f1 > f0)) {
        // No frequency range to speak of: every point counts.
        f0 = -HUGE_VAL;
        f1 = HUGE_VAL;
    }
    const std::vector<const SpectrumTrace*> traces = ShownTraces();
    if (auto range = FitLevelRange(traces, f0, f1)) {
        gParams.levelTop = range->top;
        gParams.levelBottom = range->bottom;
    }
    InvalidateGraphAndRangeLabels();
}

void CRavurView::KeepMarkersOnReload() {
    // Markers still waiting for their first placement go to the axis start anyway.
    if (markerInitPending == 1)
        return;
    const bool log = gParams.logFreqAxis == 1;
    auto keep = [log](const SpectrumTrace& trace, float& freq, float& level) {
        if (auto i = NearestPoint(trace.Points(), freq, log)) {
            freq = trace[*i].freq;
            level = trace[*i].level;
        }
    };
    keep(gStore.scanTrace, scanMarkerFreq, scanMarkerLevel);
    keep(gStore.avTrace, avMarkerFreq, avMarkerLevel);
}

void CRavurView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && zoomArmed == 1) {
        zoomDragged = 1;
        dragStart = Point{at.x(), at.y()};
    } else if (event->button() == Qt::LeftButton) {
        clickPending_ = true;
        clickFrom_ = Point{at.x(), at.y()};
    }
    QWidget::mousePressEvent(event);
}

namespace {

// A press and release this close together are a click, not a drag.
bool WithinClick(Point from, QPoint to) {
    return std::abs(to.x() - from.x) + std::abs(to.y() - from.y) <
           QApplication::startDragDistance();
}

} // namespace

void CRavurView::mouseMoveEvent(QMouseEvent* event) {
    if (clickPending_ && !WithinClick(clickFrom_, event->position().toPoint()))
        clickPending_ = false;
    if (zoomDragged == 1 && zoomArmed == 1) {
        dragEnd = Point{event->position().toPoint().x(), event->position().toPoint().y()};
        InvalidateGraph();
    }
    QWidget::mouseMoveEvent(event);
}

void CRavurView::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a press seen in the view (the press was outside it) is no
    // selection: zooming on it would leave a zoom that restore could not undo, so the
    // view stays armed and waits for a real drag.
    if (event->button() == Qt::LeftButton && zoomArmed == 1 && zoomDragged == 1) {
        const QPoint at = event->position().toPoint();
        ZoomResult z = ComputeZoom(gParams, plotRect, dragStart, Point{at.x(), at.y()});
        dragStart = z.dragStart;
        zoomStartFreq = z.zoomStartFreq;
        zoomStopFreq = z.zoomStopFreq;
        savedLevelTop = z.savedLevelTop;
        savedLevelBottom = z.savedLevelBottom;
        gParams.levelTop = z.levelTop;
        gParams.levelBottom = z.levelBottom;
        zoomed = 1;
        InvalidateGraphAndRangeLabels();
        zoomArmed = 0;
    } else if (event->button() == Qt::LeftButton && clickPending_) {
        const QPoint at = event->position().toPoint();
        if (WithinClick(clickFrom_, at))
            PlaceMarkerAt(clickFrom_);
    }
    if (event->button() == Qt::LeftButton)
        clickPending_ = false;
    QWidget::mouseReleaseEvent(event);
}

bool CRavurView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && markerOn == 1) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key a child does not take is offered to its parents as the same event:
        // act on it once, when it reaches its first receiver.
        const bool propagated = key == lastKey_ && key->timestamp() == lastKeyTime_ && widget &&
                                lastReceiver_ && widget != lastReceiver_ &&
                                widget->isAncestorOf(lastReceiver_);
        if (!propagated) {
            lastKey_ = key;
            lastKeyTime_ = key->timestamp();
            lastReceiver_ = widget;
        }
        if (!propagated && widget && (widget == this || isAncestorOf(widget))) {
            switch (key->key()) {
            case Qt::Key_Right:
                MoveMarker(kMarkerRight);
                break;
            case Qt::Key_Left:
                MoveMarker(kMarkerLeft);
                break;
            case Qt::Key_Up:
                MoveMarker(kMarkerUp);
                break;
            case Qt::Key_Down:
                MoveMarker(kMarkerDown);
                break;
            default:
                break;
            }
            // The measuring keys are plain letters (N with or without Shift): with Ctrl
            // or Alt they belong to the commands' accelerators.
            const bool plain = (key->modifiers() &
                                (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
            if (plain) {
                switch (key->key()) {
                case Qt::Key_P:
                    MoveMarkerToHighest();
                    break;
                case Qt::Key_N:
                    MoveMarkerToPeak((key->modifiers() & Qt::ShiftModifier) == 0);
                    break;
                case Qt::Key_D:
                    OnDeltaMarker();
                    break;
                default:
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event); // the keys go on as usual
}

bool CRavurView::OpenReference(const QString& path, QString* why) {
    QString message, reason;
    if (references_.Full()) {
        message = tr("最多可打开 %1 条参考曲线").arg(kMaxReferenceScans);
        reason = QStringLiteral("there are %1 references already").arg(kMaxReferenceScans);
    } else {
        ReferenceScan scan;
        const OpenResult result =
            OpenReferenceScan(QFile::encodeName(path).toStdString(), gParams, scan);
        if (result.opened) {
            scan.name = QFileInfo(path).fileName().toStdString();
            references_.Add(std::move(scan));
            InvalidateGraph();
            return true;
        }
        message = CRavurDoc::OpenFailureText(path, result);
        reason = QString::fromStdString(result.error);
    }
    ShowMessage(message.toStdString(), "Ravur");
    if (why)
        *why = reason;
    return false;
}

void CRavurView::OnFileOpenReference() {
    // With four references there is no room for the file the dialog would ask for.
    if (references_.Full()) {
        OpenReference(QString());
        return;
    }
    const QString path = referenceDialog_ ? referenceDialog_() : QString();
    if (!path.isEmpty())
        OpenReference(path);
}

void CRavurView::OnClearReferences() {
    if (references_.Empty())
        return;
    references_.Clear();
    InvalidateGraph();
}

void CRavurView::OnTablesInForceChanged() {
    // The levels shown were corrected by the tables of the open; a read of the file is
    // the only way back to the levels as the file holds them.
    if (TransducersChangedSinceOpen(gStore) && doc_ && doc_->ReloadDocument())
        return; // the reload refreshed everything
    RefreshFinalTestLists();
}

void CRavurView::RefreshFinalTestLists() {
    // The verdict is judged on the rows just listed, so the two never disagree.
    judgement_ = JudgeMeasurement(gStore);
    resultsBar_->RefreshFinalTestLists(gStore);
    statusPanel_->ShowVerdict(judgement_);
}

void CRavurView::InvalidateGraph() {
    update(ToQRect(graphArea));
}

void CRavurView::InvalidateGraphAndRangeLabels() {
    // The range label under the plot's right edge is written from 40 pixels left of it
    // and may run past the graph area, and one that became shorter must not leave its
    // old end behind: the strip beside the graph area up to the status panel goes too.
    // Nothing the view draws further right or lower can be seen under the panels.
    const int visibleRight = 80 * clientRect.Width() / 100;
    const int visibleBottom = 80 * clientRect.Height() / 100;
    update(ToQRect(graphArea).united(QRect(0, 0, visibleRight, visibleBottom)));
}

void CRavurView::InvalidateAll() {
    update();
    statusPanel_->update();
    resultsBar_->update();
}

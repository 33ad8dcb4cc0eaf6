#include "app/CRavurApp.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

#include "app/AboutDialog.h"
#include "app/CMainFrame.h"
#include "app/WindowPosition.h"
#include "corrections/CPeakSearchDialog.h"
#include "corrections/CSettingsDialog.h"
#include "graph/CRavurView.h"
#include "graph/PlotScales.h"
#include "platform/Messages.h"
#include "platform/WorkingDirectory.h"
#include "record/CRavurDoc.h"
#include "record/Globals.h"
#include "report/BitmapExport.h"
#include "report/Printing.h"

namespace {

// The profile (the recent-file list) is a settings file named by this key and the
// application's name, in the user's configuration folder.
constexpr const char* kRegistryKey = "Local AppWizard-Generated Applications";
constexpr const char* kAppName = "Ravur";
constexpr const char* kRecentGroup = "Recent File List";
// Whether the file shown is read again when it changes on disk: the program's own
// setting, beside the recent-file list, not one of the measurement's.
constexpr const char* kAutoReloadKey = "Settings/AutoReload";
// The language chosen in the window ("zh" or "en"), for the next start. Kept with the
// program's own settings, never in param.bin, which is the measurement's.
constexpr const char* kLanguageKey = "Settings/Language";

// The commands the view handles: the level range, the zoom, the marker and the
// reference scans. Zoom and restore are enabled as the view's zoom state says, at all
// times.
void ConnectViewCommands(CMainFrame& frame, CRavurView& view) {
    const struct {
        int id;
        void (CRavurView::*handler)();
    } commands[] = {
        {kIdLevelTopUp, &CRavurView::OnLevelTopUp},
        {kIdLevelTopDown, &CRavurView::OnLevelTopDown},
        {kIdLevelBottomUp, &CRavurView::OnLevelBottomUp},
        {kIdLevelBottomDown, &CRavurView::OnLevelBottomDown},
        {kIdZoom, &CRavurView::OnZoom},
        {kIdRestore, &CRavurView::OnRestore},
        {kIdMarker, &CRavurView::OnMarker},
        {kIdEditCopy, &CRavurView::OnEditCopy},
        {kIdFitLevelRange, &CRavurView::OnFitLevelRange},
        {kIdFileOpenReference, &CRavurView::OnFileOpenReference},
        {kIdFileClearReferences, &CRavurView::OnClearReferences},
    };
    for (const auto& c : commands)
        QObject::connect(frame.AddCommand(c.id), &QAction::triggered, &view, c.handler);
    QAction* zoom = frame.Command(kIdZoom);
    QAction* restore = frame.Command(kIdRestore);
    auto update = [zoom, restore, &view] {
        zoom->setEnabled(view.ZoomEnabled());
        restore->setEnabled(view.RestoreEnabled());
    };
    QObject::connect(&view, &CRavurView::zoomStateChanged, zoom, update);
    update();
}

// The measurement settings: the dialog changes the chosen tables, which are then in
// force; everything that shows a limit shows the new one at once: the lists with their
// limits, margins and verdict, the graph and the status panel.
void ConnectSettingsCommand(CMainFrame& frame, CRavurView& view) {
    QObject::connect(frame.AddCommand(kIdMeasureSettings), &QAction::triggered, &frame,
                     [&frame, &view] {
                         CSettingsDialog dialog(
                             gParams, gStore, workingDirectory,
                             [&view] {
                                 view.OnTablesInForceChanged();
                                 view.InvalidateAll();
                             },
                             &frame);
                         dialog.exec();
                     });
    // The peak search fills the final-test lists from the traces; the lists and the
    // report mark them as peak values, a save writes them as any final-test rows.
    QObject::connect(frame.AddCommand(kIdPeakSearch), &QAction::triggered, &frame, [&frame, &view] {
        // Separations are measured on the whole axis the graph draws, as it draws it.
        const FrequencyAxis axis{DisplayStartFreq(gParams), DisplayStopFreq(gParams),
                                 gParams.logFreqAxis == 1};
        RunPeakSearch(gStore, axis, &frame, [&view] {
            view.RefreshFinalTestLists();
            view.InvalidateAll();
        });
    });
}

} // namespace

void InstallApplicationFonts() {
    const struct {
        const char* face;
        const char* substitute;
    } substitutes[] = {
        {"宋体", "AR PL UMing CN"},
        {"Verdana", "DejaVu Sans"},
    };
    for (const auto& s : substitutes) {
        const QString face = QString::fromUtf8(s.face);
        const QString substitute = QString::fromUtf8(s.substitute);
        if (!QFont::substitutes(face).contains(substitute, Qt::CaseInsensitive))
            QFont::insertSubstitution(face, substitute);
    }
    const QString uiFace = QStringLiteral("WenQuanYi Micro Hei");
    QFont font = QApplication::font();
    if (font.family() != uiFace) {
        font.setFamily(uiFace);
        QApplication::setFont(font);
    }
}

void RecentFileList::Add(const QString& path) {
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > capacity_)
        entries_.removeLast();
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < entries_.size())
        entries_.removeAt(index);
}

void RecentFileList::ReadList(QSettings& settings) {
    entries_.clear();
    settings.beginGroup(QString::fromUtf8(kRecentGroup));
    for (int i = 1; i <= capacity_; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !entries_.contains(path))
            entries_.append(path);
    }
    settings.endGroup();
}

void RecentFileList::WriteList(QSettings& settings) const {
    settings.beginGroup(QString::fromUtf8(kRecentGroup));
    settings.remove(QString());
    for (int i = 0; i < entries_.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), entries_[i]);
    settings.endGroup();
}

CRavurApp::CRavurApp(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}

CRavurApp::~CRavurApp() {
    if (doc_)
        doc_->SetView(nullptr);
}

QString CRavurApp::DefaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QString::fromUtf8(kRegistryKey) + QLatin1Char('/') +
           QString::fromUtf8(kAppName) + QStringLiteral(".conf");
}

void CRavurApp::UseWorkingFolder(WindowWorkingFolder folder) {
    workingFolder_ = std::move(folder);
}

QString CRavurApp::WorkingFolderNote() const {
    if (!workingFolder_)
        return {};
    const QString user = QFile::decodeName(workingFolder_->user.c_str());
    if (workingFolder_->prepared)
        return tr("当前文件夹中没有 sysdata 文件夹。Ravur 的设置和限值标准保存在 %1 中；"
                  "在含有 sysdata 文件夹的文件夹中启动时，使用该文件夹中的设置和限值标准。")
            .arg(user + QStringLiteral("/sysdata"));
    if (!workingFolder_->error.empty() && user.isEmpty())
        return tr("当前文件夹中没有 sysdata 文件夹，也找不到用户的主文件夹，设置将不会被保存。");
    if (!workingFolder_->error.empty())
        return tr("当前文件夹中没有 sysdata 文件夹，无法建立工作文件夹 %1，设置将不会被保存。")
            .arg(user);
    return {};
}

bool CRavurApp::InitInstance(const QString& fileName, const QStringList& references) {
    InstallApplicationFonts();
    settings_ = std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
    // Before any window: every text is made in the language in force.
    StartLanguage();
    recentFiles_.ReadList(*settings_);

    // Document, frame and view exist before anything is opened: the document's open
    // refreshes the view.
    doc_ = std::make_unique<CRavurDoc>();
    frame_ = std::make_unique<CMainFrame>(doc_.get());
    // The frame took the current folder; the folder chosen for the run replaces it
    // before anything reads a data file.
    if (workingFolder_)
        workingDirectory = workingFolder_->folder;
    view_ = new CRavurView(doc_.get(), frame_.get());
    frame_->setCentralWidget(view_);
    doc_->SetView(view_);

    connect(frame_->AddCommand(kIdFileNew), &QAction::triggered, this, &CRavurApp::OnFileNew);
    connect(frame_->AddCommand(kIdAppAbout), &QAction::triggered, this, &CRavurApp::OnAppAbout);
    ConnectSettingsCommand(*frame_, *view_);
    ConnectViewCommands(*frame_, *view_);
    ConnectReportCommands();
    ConnectAutoReload();
    ConnectLanguageMenu();
    connect(frame_.get(), &CMainFrame::recentFileChosen, this,
            [this](int index) { OpenRecentFile(index); });
    connect(frame_.get(), &CMainFrame::fileDropped, this,
            [this](const QString& path) { OpenDocumentFile(path); });
    frame_->SetRecentFiles(recentFiles_.Entries());
    connect(frame_.get(), &CMainFrame::closing, this,
            [this] { SaveWindowPosition(*settings_, *frame_); });

    if (!fileName.isEmpty() || !references.isEmpty())
        frame_->RestoreSettingsNow();
    bool started = fileName.isEmpty() ? doc_->OnNewDocument() : OpenDocumentFile(fileName);
    for (const QString& path : references) {
        QString why;
        if (!started)
            break;
        if (!view_->OpenReference(path, &why)) {
            startError_ = QStringLiteral("cannot open reference %1: %2").arg(path, why);
            started = false;
        }
    }
    if (!started) {
        doc_->SetView(nullptr);
        view_ = nullptr;
        frame_.reset();
        return false;
    }
    // Where the window stood when it last closed, when that is still on a screen.
    RestoreWindowPosition(*settings_, *frame_);
    // Shown here, the window gets its first paint, which restores the settings.
    frame_->show();
    // Said over the window, once it is there.
    if (const QString note = WorkingFolderNote(); !note.isEmpty())
        QTimer::singleShot(0, this, [note] { ShowMessage(note.toStdString(), "Ravur"); });
    return true;
}

bool CRavurApp::OpenDocumentFile(const QString& path) {
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!doc_->OnOpenDocument(fullPath))
        return false;
    doc_->SetPathName(fullPath);
    AddToRecentFileList(fullPath);
    return true;
}

bool CRavurApp::OpenRecentFile(int index) {
    if (index < 0 || index >= recentFiles_.Entries().size())
        return false;
    if (OpenDocumentFile(recentFiles_.Entries()[index]))
        return true;
    recentFiles_.Remove(index);
    SaveRecentFiles();
    return false;
}

void CRavurApp::AddToRecentFileList(const QString& path) {
    recentFiles_.Add(path);
    SaveRecentFiles();
}

void CRavurApp::SaveRecentFiles() {
    // Written at once, so that a program that does not end normally keeps its list.
    if (settings_) {
        recentFiles_.WriteList(*settings_);
        settings_->sync();
    }
    if (frame_)
        frame_->SetRecentFiles(recentFiles_.Entries());
}

void CRavurApp::ConnectReportCommands() {
    // One printer for the whole run, so that what the user chose holds for the next job.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The report's footers name the file shown, without its folder.
    auto fileName = [this] { return QFileInfo(doc_->ShownPath()).fileName(); };
    connect(frame_->AddCommand(kIdFilePrint), &QAction::triggered, this, [this, fileName] {
        PrintReport(frame_.get(), *printer_, view_->GetPlotView(), doc_->GetTitle(), fileName());
    });
    connect(frame_->AddCommand(kIdFilePrintPreview), &QAction::triggered, this, [this, fileName] {
        PrintPreview(frame_.get(), *printer_, view_->GetPlotView(), doc_->GetTitle(), fileName());
    });
    connect(frame_->AddCommand(kIdFilePrintSetup), &QAction::triggered, this,
            [this] { PrintSetup(frame_.get(), *printer_); });
    // The save commands' bitmap: the report of a receiver text file, else the graph.
    doc_->exportBitmap = [this, fileName](const QString& path) {
        return ExportBitmap(QFile::encodeName(path).toStdString(), view_->GetPlotView(),
                            doc_->fileKind, CurrentReportTime(), fileName().toStdString());
    };
}

void CRavurApp::ConnectAutoReload() {
    QAction* action = frame_->AddCommand(kIdAutoReload);
    action->setCheckable(true);
    const bool on = settings_->value(QString::fromUtf8(kAutoReloadKey), true).toBool();
    action->setChecked(on);
    doc_->SetAutoReload(on);
    connect(action, &QAction::toggled, this, [this](bool checked) {
        doc_->SetAutoReload(checked);
        settings_->setValue(QString::fromUtf8(kAutoReloadKey), checked);
        settings_->sync();
    });
}

void CRavurApp::StartLanguage() {
    const std::optional<UiLanguage> chosen =
        UiLanguageFromCode(settings_->value(QString::fromUtf8(kLanguageKey)).toString());
    const QLocale system = QLocale::system();
    language_ = ChooseUiLanguage(commandLineLanguage_, chosen, system.uiLanguages(), system.name());
    InstallUiLanguage(language_);
}

void CRavurApp::ConnectLanguageMenu() {
    frame_->AddLanguageMenu(UiLanguageCode(language_));
    connect(frame_.get(), &CMainFrame::languageChosen, this, [this](const QString& code) {
        settings_->setValue(QString::fromUtf8(kLanguageKey), code);
        settings_->sync();
        // The windows are made in one language; the next start makes them in the other.
        if (code != UiLanguageCode(language_))
            ShowMessage(tr("界面语言将在下次启动 Ravur 时更改。").toStdString(), "Ravur");
    });
}

void CRavurApp::OnFileNew() {
    doc_->OnNewDocument();
}

void CRavurApp::OnAppAbout() {
    CAboutDialog dialog(frame_.get());
    dialog.exec();
}

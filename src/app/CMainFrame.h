#pragma once

#include <array>
#include <map>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "record/MeasurementParams.h"

class CRavurDoc;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QShowEvent;
class QToolBar;

// The command ids of the menu, the toolbar and the accelerators.
enum CommandId : int {
    kIdFileNew = 57600,
    kIdFileOpen = 57601,
    kIdFileSave = 57603,
    kIdFileSaveAs = 57604,
    kIdFilePrintSetup = 57606,
    kIdFilePrint = 57607,
    kIdFilePrintPreview = 57609,
    kIdFileMruFirst = 57616, // place of the recent-file list
    kIdEditCopy = 57634,
    kIdEditCut = 57635,
    kIdEditPaste = 57637,
    kIdAppAbout = 57664,
    kIdAppExit = 57665,
    kIdMeasureSettings = 32771,
    kIdLevelTopUp = 32772,
    kIdLevelTopDown = 32773,
    kIdLevelBottomUp = 32774,
    kIdLevelBottomDown = 32776,
    kIdZoom = 32778,
    kIdRestore = 32779,
    kIdMarker = 32780,
    kIdPeakSearch = 32790,
    kIdFitLevelRange = 32800,
    kIdAutoReload = 32801,
    kIdFileOpenReference = 32802,
    kIdFileClearReferences = 32803,
};

// The string table: for a command, the prompt before "\n" and the tool tip after it.
// Empty for an id without an entry.
QString StringTable(int id);
// The tool tip of a command: the part of its string after "\n", or empty.
QString CommandToolTip(int id);

// The main window: fixed at 950 × 730 with a title bar, a system menu and a minimise
// box; the menu bar, the toolbar and the view as its central widget; no status bar.
//
// Its menu and toolbar are laid out once, in full, in CMainFrame.cpp. A command shows
// up there (menu item, toolbar button, accelerator, each where its command has one)
// only once something handles it: the owner of the handler calls AddCommand(id) and
// connects to the action's `triggered`. So a later handler goes in with one call, in
// its right place between the right separators:
//   kIdFilePrint, kIdFilePrintPreview, file menu after "另存为(&A)...", in a group of
//   kIdFilePrintSetup                their own; print also toolbar position 7, Ctrl+P
//   kIdFileOpenReference,            file menu after "另存为(&A)...", in a group of
//   kIdFileClearReferences           their own
//   kIdMeasureSettings               the "设置(&S)" menu (it appears with its first item)
//   kIdZoom, kIdRestore              the "查看(&V)" menu and the toolbar, after the levels
//   kIdFitLevelRange, kIdAutoReload  the "查看(&V)" menu after them, each in a group of
//                                    its own
//   kIdLevelTopUp ... kIdMarker      toolbar only, no tool tip
// A separator shows only between two groups that both have something in them.
//
// At its first paint the frame runs the settings start-up; when it closes, by whatever
// means, it writes the settings. It never asks whether to save.
class CMainFrame final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)

  public:
    static constexpr int kWidth = 950;
    static constexpr int kHeight = 730;
    static constexpr int kRecentFileCount = 4;

    // Captures the current directory into `workingDirectory`.
    explicit CMainFrame(CRavurDoc* doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows command `id` in the menu, the toolbar and the accelerators where the layout
    // has it and returns its action; the same action on a second call. Null for a
    // command the layout does not know.
    QAction* AddCommand(int id);
    // The action of a command added so far, or null.
    QAction* Command(int id) const;

    // Puts the recent files, newest first, in place of the grayed "最近文件".
    void SetRecentFiles(const QStringList& paths);

    // Shows the "语言 / Language" submenu at the end of the help menu, with the
    // language `checked` ("zh" or "en") checked; choosing one emits languageChosen.
    void AddLanguageMenu(const QString& checked);
    QMenu* LanguageMenu() const { return languageMenu_; }

    QToolBar* ToolBar() const { return toolBar_; }
    // True until the settings start-up has run at the first paint.
    bool FirstPaintPending() const { return firstPaintPending_ != 0; }
    // Runs the settings start-up now instead of at the first paint (once either way):
    // for a file named on the command line, which must be opened into settings that
    // are already restored, or the defaults would overwrite its scan ranges and header.
    void RestoreSettingsNow();

  signals:
    // A recent-file entry was chosen; 0 is the newest.
    void recentFileChosen(int index);
    // A file was dropped on the window.
    void fileDropped(const QString& path);
    // The window is closing, still where it stood.
    void closing();
    // A language was chosen in the language menu: "zh" or "en".
    void languageChosen(const QString& code);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // No toolbar menu: the bar cannot be hidden, moved or floated.
    QMenu* createPopupMenu() override { return nullptr; }

  private:
    void UpdateTitle(const QString& documentTitle);
    void RunFirstPaint();
    void Relayout();
    void LayoutMenus();
    void LayoutToolBar();
    void ShowRecentFiles();

    CRavurDoc* doc_;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> commands_; // owned by the frame
    std::map<int, QMenu*> menus_;      // by their place in the menu bar; owned by the frame
    QAction* recentPlaceholder_ = nullptr;
    QMenu* languageMenu_ = nullptr; // null until AddLanguageMenu; owned by the frame
    std::array<QAction*, kRecentFileCount> recentActions_{};
    QStringList recentFiles_;
    int firstPaintPending_ = 1;
    // The settings as the start-up read them, for the save at close.
    bool settingsRestored_ = false;
    MeasurementParams settingsAtStart_{};
    bool watchingWindow_ = false;
};

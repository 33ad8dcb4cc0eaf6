#pragma once

#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>

#include "cli/WorkingFolder.h"
#include "platform/UiLanguage.h"

class CMainFrame;
class CRavurDoc;
class CRavurView;
class QPrinter;
class QSettings;

// Makes the faces the program asks for render on any machine with the project's
// fonts: "宋体" with AR PL UMing CN, "Verdana" with DejaVu Sans, and the texts of the
// windows in WenQuanYi Micro Hei, so that the Chinese texts show. Needs the
// application object; safe to call again.
void InstallApplicationFonts();

// The recent-file list: the newest first, at most `capacity` entries, no path twice.
class RecentFileList final {
  public:
    explicit RecentFileList(int capacity) : capacity_(capacity) {}

    // Puts `path` first; an entry of the same path moves up, the oldest drops off.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Entries() const { return entries_; }
    int Capacity() const { return capacity_; }

    // The list in the settings: the keys "File1" to "File<capacity>" of the group
    // "Recent File List".
    void ReadList(QSettings& settings);
    void WriteList(QSettings& settings) const;

  private:
    int capacity_;
    QStringList entries_;
};

// The application: creates the document, the main window and the view, opens the file
// named on the command line and keeps the recent-file list and the window's position
// in the settings. It handles the commands of the application itself: new document and
// the About box.
class CRavurApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRavurApp)

  public:
    static constexpr int kRecentFileCount = 4;

    // `settingsFile`: where the settings are kept; by default the file of the
    // organisation "Local AppWizard-Generated Applications" and the application "Ravur"
    // in the user's configuration folder.
    explicit CRavurApp(QString settingsFile = DefaultSettingsFile());
    ~CRavurApp() override;

    static QString DefaultSettingsFile();

    // The language asked for on the command line (`--lang`), before InitInstance; it
    // goes before the one chosen in the language menu, which goes before the system's.
    void SetCommandLineLanguage(std::optional<UiLanguage> language) {
        commandLineLanguage_ = language;
    }
    // The language the window speaks, put in force by InitInstance.
    UiLanguage Language() const { return language_; }
    // The working folder of the run, chosen before the start (PrepareWindowWorkingFolder):
    // the window keeps its settings and standards there instead of in the current
    // folder. The first start that prepared the user's folder says where it is, once,
    // as does one whose user's folder could not be prepared. Without it the current
    // folder is the working folder, whatever it holds.
    void UseWorkingFolder(WindowWorkingFolder folder);
    // What the start says about the working folder; empty when there is nothing to say.
    QString WorkingFolderNote() const;

    // Starts the program: settings, document, main window and view; then opens
    // `fileName` if one is given, or else starts a new document, and lays the
    // `references` over it; then shows the main window. False when the file or a
    // reference cannot be opened (the message has been shown; for a reference
    // StartError says it in words) and the program is to end.
    bool InitInstance(const QString& fileName = QString(), const QStringList& references = {});
    const QString& StartError() const { return startError_; }

    // Opens a file the way a recent-file entry or the command line does: through the
    // document's open, then the path becomes the document's and enters the recent-file
    // list. False, with the message shown by the document, when it cannot be opened.
    bool OpenDocumentFile(const QString& path);
    // Opens recent-file entry `index` (0 is the newest); an entry that cannot be
    // opened leaves the list.
    bool OpenRecentFile(int index);
    void AddToRecentFileList(const QString& path);
    const RecentFileList& RecentFiles() const { return recentFiles_; }

    // Command 57600: a new document.
    void OnFileNew();
    // Command 57664: the About box, modal.
    void OnAppAbout();

    CRavurDoc* GetDocument() const { return doc_.get(); }
    CMainFrame* GetMainFrame() const { return frame_.get(); }
    CRavurView* GetView() const { return view_; }

  private:
    void SaveRecentFiles();
    // Print, print setup and the bitmap of the save commands.
    void ConnectReportCommands();
    // 查看 → "文件变化时自动刷新", kept in the settings between runs.
    void ConnectAutoReload();
    // Puts the language of this start in force; reads the profile, so after it is open.
    void StartLanguage();
    // 帮助 → "语言 / Language": the choice is kept in the profile for the next start.
    void ConnectLanguageMenu();

    QString settingsFile_;
    QString startError_;
    std::optional<WindowWorkingFolder> workingFolder_;
    std::unique_ptr<QSettings> settings_;
    std::optional<UiLanguage> commandLineLanguage_;
    UiLanguage language_ = UiLanguage::Chinese;
    std::unique_ptr<QPrinter> printer_;
    RecentFileList recentFiles_{kRecentFileCount};
    // The frame goes before the document: its view keeps a pointer to the document.
    std::unique_ptr<CRavurDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    CRavurView* view_ = nullptr; // owned by the frame
};

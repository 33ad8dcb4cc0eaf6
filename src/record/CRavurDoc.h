#pragma once

#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/FileWatch.h"
#include "record/DocumentView.h"

struct OpenResult;

// The program's one document. It owns no measurement data of its own (that lives in
// the global records): only the kind of the file last opened, its title and path, and
// the open and save commands with their file dialogs.
class CRavurDoc final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRavurDoc)

  public:
    explicit CRavurDoc(QObject* parent = nullptr);

    // 0: 18-byte records, 1: 26-byte records, 2: receiver text file. 0 before the
    // first open, which makes a bitmap saved then show the graph alone.
    int fileKind = 0;

    void SetView(DocumentView* view) { view_ = view; }
    DocumentView* View() const { return view_; }

    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& title);
    const QString& GetPathName() const { return pathName_; }
    // The path of a file opened through the program's own open (recent files, the
    // command line): the title becomes the file's name.
    void SetPathName(const QString& path);

    // A new document keeps every measurement on screen; only the title changes.
    bool OnNewDocument();
    // Opens a measurement file into the records and refreshes the view. False, with
    // the old data kept and a message shown, when the file cannot be read.
    bool OnOpenDocument(const QString& path);
    // Saves the measurement as a receiver text file; a file that cannot be written is
    // told ("保存文件失败", the file and why).
    bool OnSaveDocument(const QString& path);

    // Reads the file shown again, after it changed on disk: the view keeps its zoom,
    // its level range and its markers' places. A file that cannot be read now (being
    // written, momentarily empty, without a measurement) leaves everything as it was,
    // without a word; its next change reads it again. True when it was read.
    bool ReloadDocument();
    // The path of the file shown (the last one opened), absolute; empty before, and
    // after a new document.
    const QString& ShownPath() const { return shownPath_; }
    // Whether a change of the file shown reads it again; on by default. Switched on
    // after changes it missed, it reads the file at once.
    void SetAutoReload(bool on);
    bool AutoReload() const { return autoReload_; }
    // " (已刷新 hh:mm:ss)" after the file shown was last read again, for the window
    // title; empty after an open.
    const QString& ReloadNote() const { return reloadNote_; }
    FileWatch& Watch() { return watch_; }

    // The file commands: open, save (titled "保存为") and save as.
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();

    // The file dialogs, replaceable by tests. Each returns the chosen path, or an empty
    // string on cancel.
    struct Dialogs {
        std::function<QString()> open;
        std::function<QString(const QString& title)> save;
    };
    void SetDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }

    // The open dialog of the program, with `title` (the system's own when empty).
    static QString RunOpenDialog(const QString& title = QString());
    // The file types the open dialog offers, the one it starts with first.
    static QStringList OpenFilters();
    // What the window says of a file that did not open (`result.opened` false).
    static QString OpenFailureText(const QString& path, const OpenResult& result);

    // Writes the picture of the report (receiver text files) or of the graph alone
    // as a bitmap; set by the report layer.
    std::function<bool(const QString& path)> exportBitmap;

  signals:
    void titleChanged(const QString& title);
    // The file shown was read again (ReloadNote tells when).
    void reloaded();

  private:
    void SaveWithDialog(const QString& title);

    DocumentView* view_ = nullptr;
    QString title_;
    QString pathName_;
    Dialogs dialogs_;
    QString shownPath_;
    FileWatch watch_;
    bool autoReload_ = true;
    bool missedChange_ = false; // a change came while reloading was off
    QString reloadNote_;
};

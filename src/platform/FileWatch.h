#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when a file was written anew: rewritten in place, or replaced by another file
// under its name (as safe saves do: a new file renamed over the old one). The folder is
// watched beside the file, because a watch on a file ends with the file it watched;
// after a replacement the new file is watched in its place. A burst of notifications
// (a program writing in many pieces) is told once, when it has been quiet for
// kSettleMs.
class FileWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileWatch)

  public:
    static constexpr int kSettleMs = 250;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches `path` from now on, in place of any file watched before; empty: none.
    void Watch(const QString& path);
    const QString& Path() const { return path_; }

  signals:
    // The file was written since it was last told (or since Watch) and exists now.
    void changed();

  private:
    // What tells two versions of a file apart without reading it.
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime metadataChanged;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static Stamp StampOf(const QString& path);
    void OnFileChanged(const QString& path);
    void OnFolderChanged();
    void WatchFileAgain();
    void Settled();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    QString folder_;
    Stamp stamp_;
    bool written_ = false; // a notification of the file itself since it was last told
};

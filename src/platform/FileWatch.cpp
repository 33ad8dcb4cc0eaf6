#include "platform/FileWatch.h"

#include <QFileInfo>

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &FileWatch::Settled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::OnFileChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::OnFolderChanged);
}

FileWatch::Stamp FileWatch::StampOf(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        return {};
    return Stamp{true, info.size(), info.lastModified(),
                 info.fileTime(QFileDevice::FileMetadataChangeTime)};
}

void FileWatch::Watch(const QString& path) {
    settle_.stop();
    written_ = false;
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    folder_ = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    stamp_ = StampOf(path_);
    if (path_.isEmpty())
        return;
    watcher_.addPath(folder_);
    WatchFileAgain();
}

void FileWatch::WatchFileAgain() {
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

void FileWatch::OnFileChanged(const QString& path) {
    if (path != path_)
        return;
    written_ = true;
    // A file renamed over this one ended the watch: the new one is watched now.
    WatchFileAgain();
    settle_.start();
}

void FileWatch::OnFolderChanged() {
    // Any change in the folder: a replacement of the file, or some other file. Which
    // one it was is told when the burst is over, by the file's stamp.
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        written_ = true; // it was away and is back: a new file under its name
    WatchFileAgain();
    settle_.start();
}

void FileWatch::Settled() {
    WatchFileAgain();
    const Stamp now = StampOf(path_);
    // Gone for now (removed before its replacement arrives): told once it is back.
    if (!now.exists)
        return;
    if (!written_ && now == stamp_)
        return;
    written_ = false;
    stamp_ = now;
    emit changed();
}

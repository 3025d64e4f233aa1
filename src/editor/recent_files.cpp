#include "editor/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace quillbar {
namespace {

QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

RecentFiles::RecentFiles(QSettings& settings, QString key)
    : settings_(settings), key_(std::move(key)) {}

QStringList RecentFiles::paths() const {
    return settings_.value(key_).toStringList();
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QString entry = normalised(path);
    QStringList list = paths();
    // Entries written by hand or by an older version may not be in normal form.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&entry](const QString& old) { return normalised(old) == entry; }),
               list.end());
    list.prepend(entry);
    while (list.size() > maxCount) {
        list.removeLast();
    }
    store(list);
}

void RecentFiles::remove(const QString& path) {
    const QString entry = normalised(path);
    QStringList list = paths();
    const auto kept = std::remove_if(list.begin(), list.end(), [&entry](const QString& old) {
        return normalised(old) == entry;
    });
    if (kept != list.end()) {
        list.erase(kept, list.end());
        store(list);
    }
}

QStringList RecentFiles::dropMissing() {
    QStringList kept;
    QStringList missing;
    for (const QString& entry : paths()) {
        (QFileInfo::exists(entry) ? kept : missing).append(entry);
    }
    if (!missing.isEmpty()) {
        store(kept);
    }
    return missing;
}

void RecentFiles::clear() {
    settings_.remove(key_);
    settings_.sync();
}

void RecentFiles::store(const QStringList& paths) {
    if (paths.isEmpty()) {
        settings_.remove(key_);
    } else {
        settings_.setValue(key_, paths);
    }
    // Written at once, so that another window or a second instance sees the same list.
    settings_.sync();
}

}  // namespace quillbar

#pragma once

// The documents the user worked on last, for the File menu's Open Recent list.

#include <QSettings>
#include <QString>
#include <QStringList>

namespace quillbar {

// The last ten documents opened or saved, newest first, kept in the settings store under a key.
// Paths are stored absolute and cleaned, so one file appears once however it was reached.
class RecentFiles {
  public:
    static constexpr int maxCount = 10;

    explicit RecentFiles(QSettings& settings, QString key = "recentFiles");

    // As stored, newest first.
    QStringList paths() const;
    // Puts the file at the front, dropping an earlier entry for it and the oldest beyond ten.
    void add(const QString& path);
    void remove(const QString& path);
    // Removes the entries whose file no longer exists and returns them.
    QStringList dropMissing();
    void clear();

  private:
    void store(const QStringList& paths);

    QSettings& settings_;
    QString key_;
};

}  // namespace quillbar

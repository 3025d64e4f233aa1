#include "editor/file_dialogs.h"

#include <QDir>
#include <QSettings>

#include "editor/application.h"

namespace quillbar::file_dialogs {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

QString folder(const QString& key) {
    const QString path = gui::settings().value(key).toString();
    return path.isEmpty() ? QDir::homePath() : path;
}

void rememberFolder(const QString& key, const QString& path) {
    const int slash = path.lastIndexOf('/');
    gui::settings().setValue(key, slash < 0    ? QString()
                                  : slash == 0 ? QString("/")
                                               : path.left(slash));
}

QString filterOf(const Format& format) {
    return qt(format.filter());
}

QString openFilter() {
    QStringList patterns;
    QStringList filters;
    for (const Format& format : formats()) {
        if (format.reads()) {
            for (const std::string_view extension : format.extensions) {
                patterns << "*." + qt(extension);
            }
            filters << filterOf(format);
        }
    }
    return QString("All Quillbar files (%1);;").arg(patterns.join(' ')) + filters.join(";;");
}

QString noteLines(const Report& report) {
    QStringList lines;
    for (const std::string& note : report.notes) {
        lines << QString::fromStdString(note);
    }
    return lines.join('\n');
}

}  // namespace quillbar::file_dialogs

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chart/export.h"
#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/printing.h"
#include "editor/window_support.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "formats/song_sources.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

namespace {

// Pictures of the chart are made at the resolution the command line uses by default.
constexpr double exportDpi = 150;

QString filterOf(const Format& format) {
    return qt(format.filter());
}

// Every readable format at once, then each on its own.
QString openFilter() {
    QStringList patterns;
    QStringList filters;
    for (const Format& format : formats()) {
        if (format.reads()) {
            for (const std::string_view extension : format.extensions) {
                patterns << "*." + qt(std::string(extension));
            }
            filters << filterOf(format);
        }
    }
    return QString("All Quillbar files (%1);;").arg(patterns.join(' ')) + filters.join(";;");
}

const Format* formatOfPath(const QString& path) {
    return formatOf(text(path));
}

// The chart in the format the file's extension names. A name without an extension takes the
// dialog's chosen picture type and its extension; any other name is a PDF, as it always was.
std::pair<std::filesystem::path, const Format*> exportTarget(const QString& chosen,
                                                             const QString& filter) {
    std::filesystem::path path(text(chosen));
    if (!path.has_extension()) {
        for (const Format* format : chartFormats()) {
            if (filter == filterOf(*format) && format->id != "pdf") {
                path += "." + std::string(format->extensions.front());
            }
        }
    }
    return {path, &chartFormatOf(path)};
}

// Files in another program's format are imported: the editor reads them but never saves over them.
// A playlist whose name no format claims is known by its first bytes.
bool isImportedFile(const QString& path) {
    return formatToRead(text(path)) != nativeFormat();
}

// One note a line, for a box's informative text.
QString noteLines(const Report& report) {
    QStringList lines;
    for (const std::string& note : report.notes) {
        lines << qt(note);
    }
    return lines.join('\n');
}

}  // namespace

// ---- Files ------------------------------------------------------------------------------------

QString DocumentWindow::getPath(const QString& value) const {
    const QString path = gui::settings().value(value).toString();
    return path.isEmpty() ? QDir::homePath() : path;
}

void DocumentWindow::setPath(const QString& value, const QString& fullpath) {
    const int slash = fullpath.lastIndexOf('/');
    gui::settings().setValue(value, slash < 0    ? QString()
                                    : slash == 0 ? QString("/")
                                                 : fullpath.left(slash));
}

std::optional<QString> DocumentWindow::askSavePath(const QString& directory) {
    const QString path =
        QFileDialog::getSaveFileName(ui->tabWidget, "Save file", directory,
                                     filterOf(nativeFormat()), nullptr, fileDialogOptions);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool DocumentWindow::saveWarning() {
    try {
        readForm();
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn("Something went wrong", "The form could not be read.", error.what());
    }
    if (!model_.isModified()) {
        return true;
    }
    const int answer = UnsavedMessageBox().exec();
    if (answer == QMessageBox::Discard) {
        return true;
    }
    if (answer != QMessageBox::Save) {
        return false;
    }
    // Never over an imported file: ask for a path instead.
    QString path;
    const std::optional<QString>& currentFilePath = model_.filePath();
    const bool asked = !currentFilePath || isImportedFile(*currentFilePath);
    if (asked) {
        const std::optional<QString> chosen = askSavePath(QDir::homePath());
        if (!chosen) {
            return false;
        }
        path = *chosen;
    } else {
        path = *currentFilePath;
    }
    if (!writeDocument(path)) {
        return false;
    }
    // The file holds the document now: it is the session's file, and nothing is left unsaved.
    model_.markSaved(path);
    updateTitleBar();
    return true;
}

void DocumentWindow::openFile(const QString& filePath) {
    // A file gives its own song alone: it is read into a fresh document, which replaces the one
    // being edited only when the whole read succeeded. A playlist of several songs gives the one
    // picked from its list, or nothing.
    // A playlist's songs that cannot be read are left out of its list, which says so.
    ReadOptions options;
    options.skipBad = true;
    SongList songs = readSongs(std::filesystem::path(text(filePath)), options);
    const QString name = QFileInfo(filePath).fileName();
    const std::optional<std::size_t> chosen = chooseSong(songs, name);
    if (!chosen) {
        return;
    }
    if (const QString note = openSong(std::move(songs.songs[*chosen]), filePath, name);
        !note.isEmpty()) {
        statusBar()->showMessage(note, 10000);
    }
    setPath("workingPath", filePath);
    recentFiles.add(filePath);
    updateRecentMenu();
}

QString DocumentWindow::openSong(ReadResult song, const std::optional<QString>& path,
                                 const QString& source) {
    QString fitNote;
    const Report report = std::move(song.report);
    model_.reset(std::move(song.document), path);
    // Bars too wide for the page at the beat width (a playlist's 12/8) narrow it, as a step of
    // the history that says so, rather than leave a song that cannot be drawn.
    const Style fitted = fitBeatWidth(model_.style(), model_.document());
    if (fitted.unitWidth != model_.style().unitWidth) {
        model_.apply("Fit Beat Width", [&fitted](Document&, Style& style) { style = fitted; });
        fitNote = QString(
                      "The beat width is now %1 so that two bars of %2 beats fit across the "
                      "page.")
                      .arg(qt(formatPlainNumber(fitted.unitWidth)))
                      .arg(widestBar(model_.document()));
    }
    refillForm();
    updatePreview();
    if (!report.empty()) {
        // Said over the song it describes: a window still being made (a file given on the
        // command line) says it once it is on screen.
        const auto notes = [this, source, points = noteLines(report)] {
            inform("Imported with notes",
                   QString("%1 was imported; not everything in it could be kept as written.")
                       .arg(source),
                   points);
        };
        if (isVisible()) {
            notes();
        } else {
            afterShown_ = notes;
        }
    }
    return fitNote;
}

void DocumentWindow::openOrReport(const QString& filePath) {
    try {
        openFile(filePath);
    } catch (const std::exception& error) {
        UnreadableMessageBox(QFileInfo(filePath).fileName(), QString::fromUtf8(error.what()))
            .exec();
    }
}

bool DocumentWindow::writeDocument(const QString& filePath) {
    // Save writes the editor's own format only: another format's name would give a file that
    // the next Open reads as that format.
    const Format* format = formatOfPath(filePath);
    if (format != nullptr && format->reads() && format->write == nullptr) {
        const QString name = qt(std::string(format->name));
        warn(QString("%1 files cannot be written").arg(name), "The document was not saved.",
             QString("Quillbar reads %1 files but cannot write them. Please choose a .qbml file.")
                 .arg(name.toLower()));
        return false;
    }
    if (format != nullptr && format->reads() && *format != nativeFormat()) {
        warn("Not a Quillbar document", "The document was not saved.",
             QString("A %1 file is written with File \u25B8 Export \u25B8 %1\u2026. Please "
                     "choose a .qbml file to save the document.")
                 .arg(qt(std::string(format->name))));
        return false;
    }
    try {
        quillbar::writeDocument(model_.document(), text(filePath));
    } catch (const std::exception& error) {
        warn("Save failed", "The document could not be saved.", error.what());
        return false;
    }
    return true;
}

bool DocumentWindow::saveFile(const QString& filePath) {
    if (!writeDocument(filePath)) {
        return false;
    }
    model_.markSaved(filePath);
    setPath("workingPath", filePath);
    recentFiles.add(filePath);
    updateRecentMenu();
    updateTitleBar();
    return true;
}

void DocumentWindow::menuFileNewAction() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        model_.reset(Document{}, std::nullopt);
        refillForm();
        updatePreview();
    });
}

void DocumentWindow::menuFileOpenAction() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        const QString path =
            QFileDialog::getOpenFileName(ui->tabWidget, "Open file", getPath("workingPath"),
                                         openFilter(), nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        openOrReport(path);
    });
}

void DocumentWindow::menuFileSaveAction() {
    guarded([this] {
        readForm();
        if (const std::optional<QString>& path = model_.filePath();
            path && !isImportedFile(*path)) {
            saveFile(*path);
        } else if (const std::optional<QString> path = askSavePath(getPath("workingPath"))) {
            saveFile(*path);
        }
    });
}

void DocumentWindow::menuFileSaveAsAction() {
    guarded([this] {
        readForm();
        if (const std::optional<QString> path = askSavePath(getPath("workingPath"))) {
            saveFile(*path);
        }
    });
}

void DocumentWindow::menuFileSavePDFAction() {
    exportChartAs("pdf");
}

void DocumentWindow::menuFileExportPNGAction() {
    exportChartAs("png");
}

void DocumentWindow::menuFileExportSVGAction() {
    exportChartAs("svg");
}

void DocumentWindow::exportChartAs(const char* formatId) {
    guarded([this, formatId] {
        readForm();
        updatePreview();
        // Every chart format is offered, the entry's own first; the name's extension decides.
        QStringList filters;
        for (const Format* format : chartFormats()) {
            if (format->id == formatId) {
                filters.prepend(filterOf(*format));
            } else {
                filters << filterOf(*format);
            }
        }
        QString filter = filters.front();
        const QString path =
            QFileDialog::getSaveFileName(ui->tabWidget, "Save file", getPath("lastExportPath"),
                                         filters.join(";;"), &filter, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        const auto [target, format] = exportTarget(path, filter);
        // The chart over the song's own file would lose the song.
        const auto refuseTheSong = [this](const std::filesystem::path& file) {
            if (model_.filePath() && isSameFile(file, text(*model_.filePath()))) {
                warn("Export failed", "The chart could not be exported.",
                     QString("%1 is the document being edited: please choose another file for "
                             "the chart.")
                         .arg(QString::fromStdString(file.filename().string())));
                return true;
            }
            return false;
        };
        if (refuseTheSong(target)) {
            return;
        }
        try {
            ExportOptions options;
            options.dpi = exportDpi;
            const std::vector<ExportFile> files = exportChart(
                model_.document(), model_.style(), model_.chartView(), *format, target, options);
            for (const ExportFile& file : files) {
                if (refuseTheSong(file.path)) {
                    return;
                }
            }
            writeAllOrNothing(files);
        } catch (const std::exception& error) {
            warn("Export failed", "The chart could not be exported.", error.what());
            return;
        }
        setPath("lastExportPath", path);
    });
}

void DocumentWindow::menuFileExportChordProAction() {
    guarded([this] {
        readForm();
        const Format& chordPro = *formatNamed("chordpro");
        QString path = QFileDialog::getSaveFileName(ui->tabWidget, "Export ChordPro",
                                                    getPath("lastExportPath"), filterOf(chordPro),
                                                    nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += "." + qt(std::string(chordPro.extensions.front()));
        }
        if (model_.filePath() && isSameFile(text(path), text(*model_.filePath()))) {
            warn("Export failed", "The song could not be exported.",
                 QString("%1 is the document being edited: please choose another file for the "
                         "ChordPro song.")
                     .arg(QFileInfo(path).fileName()));
            return;
        }
        Report report;
        try {
            writeFileAtomically(text(path), chordPro.write(model_.document(), report));
        } catch (const std::exception& error) {
            warn("Export failed", "The song could not be exported.", error.what());
            return;
        }
        setPath("lastExportPath", path);
        if (!report.empty()) {
            inform("Exported with notes",
                   QString("%1 was written; not everything in the song could be kept as it is.")
                       .arg(QFileInfo(path).fileName()),
                   noteLines(report));
        }
        statusBar()->showMessage(QString("The song was exported to %1.").arg(path), 8000);
    });
}

void DocumentWindow::inform(const QString& title, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.setInformativeText(details);
    box.exec();
}

void DocumentWindow::menuFilePrintAction() {
    guarded([this] {
        readForm();
        std::string pdf;
        try {
            pdf = renderer->stream();
        } catch (const std::exception& error) {
            warn("Print failed", "The chart could not be printed.", error.what());
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(qt(model_.document().title));
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString failure;
        try {
            printChart(QByteArray(pdf.data(), static_cast<int>(pdf.size())), printer);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QApplication::restoreOverrideCursor();
        if (!failure.isEmpty()) {
            warn("Print failed", "The chart could not be printed.", failure);
        } else {
            statusBar()->showMessage("The chart was sent to the printer.", 5000);
        }
    });
}

void DocumentWindow::updateRecentMenu() {
    QMenu* menu = ui->menuOpenRecent;
    // The list may be rebuilt while one of its actions is being triggered: the old actions go
    // once control is back in the event loop.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    const QStringList paths = recentFiles.paths();
    for (int i = 0; i < paths.size(); ++i) {
        // The first nine get a digit as their mnemonic; ampersands in names are shown as such.
        QString label = QFileInfo(paths[i]).fileName().replace('&', "&&");
        if (i < 9) {
            label = QString("&%1 %2").arg(i + 1).arg(label);
        }
        QAction* action = menu->addAction(label);
        action->setToolTip(paths[i]);
        action->setData(paths[i]);
        connect(action, &QAction::triggered, this, [this, path = paths[i]] { openRecent(path); });
    }
    menu->setEnabled(!paths.isEmpty());
}

void DocumentWindow::openRecent(const QString& path) {
    guarded([&] {
        if (!QFileInfo::exists(path)) {
            recentFiles.remove(path);
            updateRecentMenu();
            statusBar()->showMessage(
                QString("%1 no longer exists and was taken off the recent documents.").arg(path),
                8000);
            return;
        }
        if (!saveWarning()) {
            return;
        }
        openOrReport(path);
    });
}

void DocumentWindow::menuFileCloseAction() {
    saveWarning();
}

void DocumentWindow::menuFileAboutAction() {
    AboutDialog about(this);
}

}  // namespace quillbar

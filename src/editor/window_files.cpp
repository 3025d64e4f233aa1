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
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "document/chordpro_reader.h"
#include "document/chordpro_writer.h"
#include "document/file_io.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/printing.h"
#include "editor/window_support.h"
#include "layout/canvas.h"
#include "layout/pictures.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

namespace {

const char* const openFilter =
    "All Quillbar files (*.xml *.qbml *.qbma *.cho *.chopro *.chordpro *.crd *.pro);;"
    "Quillbar Markup Language files (*.xml *.qbml);;Quillbar Macro files (*.qbma);;"
    "ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)";
const char* const chordProFilter = "ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)";
const char* const saveFilter = "Quillbar ML files (*.xml *.qbml)";
const char* const pdfFilter = "PDF files (*.pdf)";
const char* const pngFilter = "PNG images (*.png)";
const char* const svgFilter = "SVG images (*.svg)";
// Pictures of the chart are made at the resolution the command line uses by default.
constexpr double exportDpi = 150;

// The chart in the format the file's extension names. A name without an extension takes the
// dialog's chosen picture type and its extension; otherwise it is a PDF, as it always was.
std::pair<std::filesystem::path, layout::ChartFormat> exportTarget(const QString& chosen,
                                                                   const QString& filter) {
    std::filesystem::path path(text(chosen));
    if (!path.has_extension() && (filter == pngFilter || filter == svgFilter)) {
        path += filter == pngFilter ? ".png" : ".svg";
    }
    return {path, layout::chartFormatOf(path)};
}

// The chart's pages as pictures, each with the file it goes to (name-1.png ... for several
// pages). Throws Error.
std::vector<std::pair<std::filesystem::path, std::string>> chartPictures(
    const Renderer& renderer, const std::filesystem::path& path, layout::ChartFormat format) {
    const std::scoped_lock hold(Renderer::fontLock());
    const layout::PageTemplate page = renderer.pageTemplate();
    layout::PictureOptions options;
    options.dpi = exportDpi;
    options.title = renderer.document.title;
    layout::Pictures pictures =
        layout::drawPictures(format, page.pageWidth, page.pageHeight, options,
                             [&renderer](layout::Canvas& canvas) { renderer.draw(canvas); });
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (std::size_t i = 0; i < pictures.files.size(); ++i) {
        files.emplace_back(
            layout::pagePicturePath(path, static_cast<int>(i) + 1, pictures.pageCount),
            std::move(pictures.files[i]));
    }
    return files;
}

// Writes every file, each atomically; when one fails, those this call made are taken back.
void writeAll(const std::vector<std::pair<std::filesystem::path, std::string>>& files) {
    std::vector<std::filesystem::path> made;
    try {
        for (const auto& [path, bytes] : files) {
            const bool existed = std::filesystem::exists(path);
            writeFileAtomically(path, bytes);
            if (!existed) {
                made.push_back(path);
            }
        }
    } catch (...) {
        for (const std::filesystem::path& path : made) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        throw;
    }
}

// Files in another program's format are imported: the editor reads them but never saves over them.
bool isImportedFile(const QString& path) {
    return isMacroFile(path) || isChordProPath(text(path));
}

// One point a line, for a box's informative text.
QString pointLines(const std::vector<std::string>& points) {
    QStringList lines;
    for (const std::string& point : points) {
        lines << qt(point);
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
    const QString path = QFileDialog::getSaveFileName(ui->tabWidget, "Save file", directory,
                                                      saveFilter, nullptr, fileDialogOptions);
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
    // being edited only when the whole read succeeded.
    Document opened;
    ImportReport report;
    if (isMacroFile(filePath)) {
        opened.loadMacro(text(filePath));
    } else if (isChordProPath(text(filePath))) {
        opened = loadChordPro(text(filePath), report);
    } else {
        opened.loadXML(text(filePath));
    }
    model_.reset(std::move(opened), filePath);
    setPath("workingPath", filePath);
    recentFiles.add(filePath);
    updateRecentMenu();
    refillForm();
    updatePreview();
    if (!report.points.empty()) {
        // Said over the song it describes: a window still being made (a file given on the
        // command line) says it once it is on screen.
        const auto notes = [this, name = QFileInfo(filePath).fileName(),
                            points = pointLines(report.points)] {
            inform("Imported with notes",
                   QString("%1 was imported; not everything in it could be kept as written.")
                       .arg(name),
                   points);
        };
        if (isVisible()) {
            notes();
        } else {
            afterShown_ = notes;
        }
    }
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
    if (isMacroFile(filePath)) {
        warn("Macro files cannot be written", "The document was not saved.",
             "Quillbar reads macro files but cannot write them. Please choose a .qbml file.");
        return false;
    }
    if (isChordProPath(text(filePath))) {
        warn("Not a Quillbar document", "The document was not saved.",
             "A ChordPro file is written with File \u25B8 Export \u25B8 ChordPro\u2026. "
             "Please choose a .qbml file to save the document.");
        return false;
    }
    try {
        model_.document().saveXML(text(filePath));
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
                                         openFilter, nullptr, fileDialogOptions);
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
    guarded([this] {
        readForm();
        updatePreview();
        QString filter;
        const QString path = QFileDialog::getSaveFileName(
            ui->tabWidget, "Save file", getPath("lastExportPath"),
            QString("%1;;%2;;%3").arg(pdfFilter, pngFilter, svgFilter), &filter, fileDialogOptions);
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
            if (format == layout::ChartFormat::Pdf) {
                renderer->savePDF(target);
            } else {
                const auto files = chartPictures(*renderer, target, format);
                for (const auto& file : files) {
                    if (refuseTheSong(file.first)) {
                        return;
                    }
                }
                writeAll(files);
            }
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
        QString path = QFileDialog::getSaveFileName(ui->tabWidget, "Export ChordPro",
                                                    getPath("lastExportPath"), chordProFilter,
                                                    nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += ".cho";
        }
        if (model_.filePath() && isSameFile(text(path), text(*model_.filePath()))) {
            warn("Export failed", "The song could not be exported.",
                 QString("%1 is the document being edited: please choose another file for the "
                         "ChordPro song.")
                     .arg(QFileInfo(path).fileName()));
            return;
        }
        std::vector<std::string> report;
        try {
            writeFileAtomically(text(path), writeChordPro(model_.document(), report));
        } catch (const std::exception& error) {
            warn("Export failed", "The song could not be exported.", error.what());
            return;
        }
        setPath("lastExportPath", path);
        if (!report.empty()) {
            inform("Exported with notes",
                   QString("%1 was written; not everything in the song could be kept as it is.")
                       .arg(QFileInfo(path).fileName()),
                   pointLines(report));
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

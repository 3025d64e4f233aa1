#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>

#include "common/error.h"
#include "document/file_io.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/printing.h"
#include "editor/window_support.h"

namespace quillbar {

using namespace window_support;

namespace {

const char* const openFilter =
    "Quillbar Markup Language files (*.xml *.qbml);;Quillbar Macro files (*.qbma)";
const char* const saveFilter = "Quillbar ML files (*.xml *.qbml)";
const char* const pdfFilter = "PDF files (*.pdf)";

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
    const QString path = QFileDialog::getSaveFileName(window.tabWidget, "Save file", directory,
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
    if (!model.isModified()) {
        return true;
    }
    const int answer = UnsavedMessageBox().exec();
    if (answer == QMessageBox::Discard) {
        return true;
    }
    if (answer != QMessageBox::Save) {
        return false;
    }
    // Never over a macro file: ask for a path instead.
    QString path;
    const bool asked = !currentFilePath || isMacroFile(*currentFilePath);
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
    if (asked) {
        currentFilePath = path;
    }
    return true;
}

void DocumentWindow::openFile(const QString& filePath) {
    // A file gives its own song alone: it is read into a fresh document, which replaces the one
    // being edited only when the whole read succeeded.
    Document opened;
    if (isMacroFile(filePath)) {
        opened.loadMacro(text(filePath));
    } else {
        opened.loadXML(text(filePath));
    }
    model.reset(std::move(opened), filePath);
    setPath("workingPath", filePath);
    recentFiles.add(filePath);
    updateRecentMenu();
    refillForm();
    updatePreview();
}

void DocumentWindow::openOrReport(const QString& filePath) {
    try {
        openFile(filePath);
    } catch (const std::exception&) {
        UnreadableMessageBox().exec();
    }
}

bool DocumentWindow::writeDocument(const QString& filePath) {
    if (isMacroFile(filePath)) {
        warn("Macro files cannot be written", "The document was not saved.",
             "Quillbar reads macro files but cannot write them. Please choose a .qbml file.");
        return false;
    }
    try {
        doc->saveXML(text(filePath));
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
    model.markSaved(filePath);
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
        model.reset(Document{}, std::nullopt);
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
            QFileDialog::getOpenFileName(window.tabWidget, "Open file", getPath("workingPath"),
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
        if (currentFilePath && !isMacroFile(*currentFilePath)) {
            saveFile(*currentFilePath);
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
        const QString path =
            QFileDialog::getSaveFileName(window.tabWidget, "Save file", getPath("lastExportPath"),
                                         pdfFilter, nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        // The chart over the song's own file would lose the song.
        if (currentFilePath && isSameFile(text(path), text(*currentFilePath))) {
            warn("Export failed", "The chart could not be exported.",
                 QString("%1 is the document being edited: please choose another file for the "
                         "chart.")
                     .arg(QFileInfo(path).fileName()));
            return;
        }
        try {
            renderer->savePDF(std::filesystem::path(text(path)));
        } catch (const std::exception& error) {
            warn("Export failed", "The chart could not be exported.", error.what());
            return;
        }
        setPath("lastExportPath", path);
    });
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
        printer.setDocName(qt(doc->title));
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
    QMenu* menu = window.menuOpenRecent;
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

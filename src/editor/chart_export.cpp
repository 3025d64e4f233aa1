#include "editor/chart_export.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chart/export.h"
#include "chart/renderer.h"
#include "editor/file_dialogs.h"
#include "editor/printing.h"
#include "formats/file_io.h"
#include "formats/formats.h"

namespace quillbar {

using file_dialogs::filterOf;

namespace {

// Pictures of the chart are made at the resolution the command line uses by default.
constexpr double exportDpi = 150;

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

}  // namespace

ChartExport::ChartExport(QWidget* dialogParent, Hooks hooks, EditingModel& model,
                         QStatusBar& status, QObject* parent)
    : Room(model, status, dialogParent, parent),
      dialogParent_(dialogParent),
      hooks_(std::move(hooks)) {}

void ChartExport::exportChart(const char* formatId) {
    guarded([this, formatId] {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
        if (hooks_.renderNow) {
            hooks_.renderNow();
        }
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
        const QString path = QFileDialog::getSaveFileName(
            dialogParent_, "Save file", file_dialogs::folder("lastExportPath"), filters.join(";;"),
            &filter, dialogOptions_);
        if (path.isEmpty()) {
            return;
        }
        const auto [target, format] = exportTarget(path, filter);
        // The chart over the song's own file would lose the song.
        const auto refuseTheSong = [this](const std::filesystem::path& file) {
            if (model().filePath() && isSameFile(file, text(*model().filePath()))) {
                warn(over(), "Export failed", "The chart could not be exported.",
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
            const std::vector<ExportFile> files = quillbar::exportChart(
                document(), model().style(), model().chartView(), *format, target, options);
            for (const ExportFile& file : files) {
                if (refuseTheSong(file.path)) {
                    return;
                }
            }
            writeAllOrNothing(files);
        } catch (const std::exception& error) {
            warn(over(), "Export failed", "The chart could not be exported.", error.what());
            return;
        }
        file_dialogs::rememberFolder("lastExportPath", path);
    });
}

void ChartExport::exportChordPro() {
    guarded([this] {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
        const Format& chordPro = *formatNamed("chordpro");
        QString path = QFileDialog::getSaveFileName(dialogParent_, "Export ChordPro",
                                                    file_dialogs::folder("lastExportPath"),
                                                    filterOf(chordPro), nullptr, dialogOptions_);
        if (path.isEmpty()) {
            return;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += "." + qt(std::string(chordPro.extensions.front()));
        }
        if (model().filePath() && isSameFile(text(path), text(*model().filePath()))) {
            warn(over(), "Export failed", "The song could not be exported.",
                 QString("%1 is the document being edited: please choose another file for the "
                         "ChordPro song.")
                     .arg(QFileInfo(path).fileName()));
            return;
        }
        Report report;
        try {
            writeFileAtomically(text(path), chordPro.write(document(), report));
        } catch (const std::exception& error) {
            warn(over(), "Export failed", "The song could not be exported.", error.what());
            return;
        }
        file_dialogs::rememberFolder("lastExportPath", path);
        if (!report.empty()) {
            inform(over(), "Exported with notes",
                   QString("%1 was written; not everything in the song could be kept as it is.")
                       .arg(QFileInfo(path).fileName()),
                   file_dialogs::noteLines(report));
        }
        say(QString("The song was exported to %1.").arg(path), 8000);
    });
}

void ChartExport::print() {
    guarded([this] {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
        std::string pdf;
        try {
            pdf = Renderer(document(), model().style(), model().chartView()).stream();
        } catch (const std::exception& error) {
            warn(over(), "Print failed", "The chart could not be printed.", error.what());
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(qt(document().title));
        QPrintDialog dialog(&printer, over());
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
            warn(over(), "Print failed", "The chart could not be printed.", failure);
        } else {
            say("The chart was sent to the printer.", 5000);
        }
    });
}

}  // namespace quillbar

#pragma once

// The chart and the song out of the editor: File ▸ Export as a PDF, page pictures (PNG, SVG) or a
// ChordPro song, and File ▸ Print. Every export reads the form first, writes all of its files or
// none, and never writes over the document being edited.

#include <QFileDialog>
#include <functional>

#include "editor/room.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class ChartExport : public Room {
    Q_OBJECT
  public:
    // What the window does around an export.
    struct Hooks {
        // Reads the whole form into the model, as one step.
        std::function<void()> readForm;
        // Renders the preview at once, saying in a box when the chart cannot be drawn.
        std::function<void()> renderNow;
    };

    // `dialogParent` is the parent of the file dialogs.
    ChartExport(QWidget* dialogParent, Hooks hooks, EditingModel& model, QStatusBar& status,
                QObject* parent = nullptr);

    void setDialogOptions(QFileDialog::Options options) { dialogOptions_ = options; }

    // The chart, the dialog offering the format of this id ("pdf", "png", "svg") first.
    void exportChart(const char* formatId);
    void exportChordPro();
    void print();

  private:
    QWidget* dialogParent_;
    Hooks hooks_;
    QFileDialog::Options dialogOptions_;
};

}  // namespace quillbar

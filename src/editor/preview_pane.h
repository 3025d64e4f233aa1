#pragma once

// The preview beside the form: the PreviewController renders every change of the model in the
// background into the PDF viewer. A live render that fails leaves the last good pages in place and
// says why on the status bar until a render succeeds again; a render asked for at once (Open, New,
// Generate, Export) that fails says why in a box.

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

#include "editor/pdf_viewer.h"
#include "editor/preview_controller.h"
#include "editor/room.h"

namespace quillbar {

class PreviewPane : public Room {
    Q_OBJECT
  public:
    PreviewPane(PDFViewer& viewer, EditingModel& model, QStatusBar& status,
                QObject* parent = nullptr);
    ~PreviewPane() override;

    PreviewController& controller() { return *controller_; }
    // The PDF bytes of the last successful render.
    const std::optional<QByteArray>& lastPreview() const { return last_; }
    // The message a failed live render left on the status bar; empty once a render succeeds.
    const QString& failure() const { return failure_; }

    // Renders the model now; a failure is said in the "Preview failed" box.
    void renderNow();

  private:
    void rendered(const QByteArray& pdf);
    void failed(const QString& reason);

    std::unique_ptr<PreviewController> controller_;
    std::optional<QByteArray> last_;
    QString failure_;
};

}  // namespace quillbar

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
    // The PDF bytes of the last successful render: of the chart shown, which is made after its
    // pages in view (waited for here when it is still to come).
    const std::optional<QByteArray>& lastPreview() const;
    // The message a failed live render left on the status bar; empty once a render succeeds.
    const QString& failure() const { return failure_; }

    // Shows the model now: it is laid out at once, so that a chart that cannot be drawn is said
    // in the "Preview failed" box; its pages in view are drawn first, its PDF after them.
    void renderNow();

  private:
    void rendered(const QByteArray& pdf);
    void failed(const QString& reason);

    std::unique_ptr<PreviewController> controller_;
    std::optional<QByteArray> last_;
    QString failure_;
};

}  // namespace quillbar

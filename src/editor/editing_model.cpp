#include "editor/editing_model.h"

#include <QUndoCommand>

namespace quillbar {

namespace {

bool sameState(const EditState& a, const Document& doc, const Style& style) {
    return a.doc == doc && a.style == style;
}

}  // namespace

// One step: the state before and after. The change is already in place when the step is pushed,
// so its first redo does nothing.
class EditCommand : public QUndoCommand {
  public:
    EditCommand(EditingModel& model, EditState before, EditState after, const QString& text,
                int mergeKey, int serial)
        : model_(model),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeKey_(mergeKey),
          serial_(serial) {
        setText(text);
    }

    int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const EditCommand*>(other);
        if (next->serial_ != serial_) {
            return false;
        }
        after_ = next->after_;
        // Typing that came back to where it started leaves no step.
        setObsolete(sameState(before_, after_.doc, after_.style));
        return true;
    }

    const EditState* openBefore(int mergeKey, int serial) const {
        return mergeKey_ == mergeKey && serial_ == serial && !isObsolete() ? &before_ : nullptr;
    }

    void undo() override { model_.restore(before_); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        model_.restore(after_);
    }

  private:
    EditingModel& model_;
    EditState before_;
    EditState after_;
    int mergeKey_;
    int serial_;
    bool first_ = true;
};

EditingModel::EditingModel(Document document, Style s, QObject* parent)
    : QObject(parent),
      doc_(std::make_unique<Document>(std::move(document))),
      style_(std::move(s)),
      saved_(*doc_) {
    // Each step holds two copies of the document: a bound keeps a long session's memory in check.
    undoStack_.setUndoLimit(200);
}

EditingModel::~EditingModel() {
    // The commands refer to the model: they go before its members do.
    undoStack_.clear();
}

void EditingModel::record(EditState before, const QString& text, int mergeKey) {
    if (sameState(before, *doc_, style_)) {
        return;
    }
    undoStack_.push(
        new EditCommand(*this, std::move(before), snapshot(), text, mergeKey, mergeSerial_));
    touch();
}

const EditState* EditingModel::openStepBefore(int mergeKey) const {
    if (mergeKey == 0 || undoStack_.index() == 0) {
        return nullptr;
    }
    const auto* top = static_cast<const EditCommand*>(undoStack_.command(undoStack_.index() - 1));
    return top->openBefore(mergeKey, mergeSerial_);
}

void EditingModel::closeMerge() {
    ++mergeSerial_;
}

void EditingModel::rollBack(EditState before) {
    *doc_ = std::move(before.doc);
    style_ = std::move(before.style);
}

void EditingModel::restore(const EditState& state) {
    *doc_ = state.doc;
    style_ = state.style;
    // A restored state never merges with typing that went before it.
    closeMerge();
    emit restored();
    touch();
}

void EditingModel::setChartView(const ChartView& view) {
    if (view_ == view) {
        return;
    }
    view_ = view;
    touch();
}

void EditingModel::reset(Document document, std::optional<QString> path) {
    *doc_ = std::move(document);
    saved_ = *doc_;
    path_ = std::move(path);
    undoStack_.clear();
    closeMerge();
    touch();
}

void EditingModel::markSaved(const QString& path) {
    saved_ = *doc_;
    path_ = path;
    undoStack_.setClean();
    closeMerge();
    updateModified();
}

void EditingModel::touch() {
    ++revision_;
    emit changed();
    updateModified();
}

void EditingModel::updateModified() {
    const bool modified = isModified();
    if (modified != wasModified_) {
        wasModified_ = modified;
        emit modifiedChanged(modified);
    }
}

}  // namespace quillbar

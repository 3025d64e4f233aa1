#pragma once

// The state of one editing session: the document, the page style, the file it belongs to, the
// saved copy and the history of changes. Every change is recorded as a step of the undo stack
// holding the state before and after it (a document copy is cheap at song size); the form and the
// preview observe the model and follow it.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <memory>
#include <optional>

#include "chart/style.h"
#include "document/document.h"

namespace quillbar {

// The document and style together, as one step of the history keeps them.
struct EditState {
    Document doc;
    Style style;
};

class EditingModel : public QObject {
    Q_OBJECT
  public:
    EditingModel(Document doc, Style style, QObject* parent = nullptr);
    ~EditingModel() override;

    // The document is edited in place, so that a renderer bound to it sees every change; New and
    // Open replace it whole (reset).
    std::unique_ptr<Document> doc;
    Style style;
    Document lastDoc;  // the saved copy
    std::optional<QString> currentFilePath;

    QUndoStack& undoStack() { return undoStack_; }
    // Counts every change of the document or style, undo and redo included.
    quint64 revision() const { return revision_; }
    bool isModified() const { return !(*doc == lastDoc); }

    EditState snapshot() const { return {*doc, style}; }

    // Records a change already made to the document or style, given their state before it, as one
    // step named `text`. Changes carrying the same nonzero `mergeKey` join the step before them
    // until closeMerge() (typing in one field is one step). Nothing is recorded when nothing
    // changed.
    void record(EditState before, const QString& text, int mergeKey = 0);
    // Makes the current change, with `change` applied to the document and style, as record does;
    // a change that throws leaves both as they were and records nothing.
    template <typename Change>
    void change(const QString& text, int mergeKey, Change&& apply);
    void closeMerge();
    // The state before the step that typing with `mergeKey` is still adding to, if there is one.
    const EditState* openStepBefore(int mergeKey) const;

    // A fresh session (New, Open): the document becomes the saved copy, the history starts anew.
    void reset(Document document, std::optional<QString> path);
    // The document was written to `path`.
    void markSaved(const QString& path);

  signals:
    // The document or the style changed, by an edit, an undo or redo, or a reset.
    void changed();
    // Undo or redo put another state in place: views refill from the model.
    void restored();
    void modifiedChanged(bool modified);

  private:
    friend class EditCommand;
    void restore(const EditState& state);
    void touch();
    void updateModified();

    QUndoStack undoStack_;
    quint64 revision_ = 0;
    int mergeSerial_ = 0;
    bool wasModified_ = false;
};

template <typename Change>
void EditingModel::change(const QString& text, int mergeKey, Change&& apply) {
    EditState before = snapshot();
    try {
        apply();
    } catch (...) {
        *doc = before.doc;
        style = before.style;
        throw;
    }
    record(std::move(before), text, mergeKey);
}

}  // namespace quillbar

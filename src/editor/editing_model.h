#pragma once

// The state of one editing session: the document, the page style, the chart view, the file it
// belongs to, the saved copy and the history of changes. Every change is recorded as a step of the
// undo stack holding the state before and after it (a document copy is cheap at song size); the
// form and the preview observe the model and follow it.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <memory>
#include <optional>
#include <type_traits>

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

    // The document keeps its address for the model's life (New and Open replace its contents), so
    // that a renderer bound to it sees every change.
    const Document& document() const { return *doc_; }
    const Style& style() const { return style_; }
    // How the chart shows chord names. Like the document, it keeps its address for the model's
    // life.
    const ChartView& chartView() const { return view_; }
    // The copy as last created, opened or saved, against which isModified compares.
    const Document& savedDocument() const { return saved_; }
    // The file the document was opened from or saved to; nothing for a new document.
    const std::optional<QString>& filePath() const { return path_; }
    bool isModified() const { return !(*doc_ == saved_); }
    EditState snapshot() const { return {*doc_, style_}; }

    QUndoStack& undoStack() { return undoStack_; }
    // Counts every change of the document, style or chart view, undo and redo included.
    quint64 revision() const { return revision_; }

    // Makes one step of the history named `name`: `edit(document, style)` changes the state and
    // may return a value, which apply returns. An edit that throws leaves the document and style
    // as they were and records nothing; the exception goes on to the caller. Steps carrying the
    // same nonzero `mergeKey` join the step before them until closeMerge() (typing in one field is
    // one step). An edit that changes nothing records nothing.
    template <typename Edit>
    decltype(auto) apply(const QString& name, Edit&& edit, int mergeKey = 0);
    void closeMerge();
    // The state before the step that typing with `mergeKey` is still adding to, if there is one.
    const EditState* openStepBefore(int mergeKey) const;

    // How the chart shows chord names: a way of viewing the song, not a change of it. It is no
    // step of the history (undo and redo leave it as it is) and makes no unsaved change; the
    // preview follows it as it follows any change.
    void setChartView(const ChartView& view);

    // A fresh session (New, Open): the document becomes the saved copy, the history starts anew.
    void reset(Document document, std::optional<QString> path);
    // The document was written to `path`: it is the saved copy and the file of the session.
    void markSaved(const QString& path);

  signals:
    // The document, the style or the chart view changed, by an edit, an undo or redo, a reset or
    // a new view.
    void changed();
    // Undo or redo put another state in place: views refill from the model.
    void restored();
    void modifiedChanged(bool modified);

  private:
    friend class EditCommand;
    void record(EditState before, const QString& name, int mergeKey);
    void restore(const EditState& state);
    void rollBack(EditState before);
    void touch();
    void updateModified();

    std::unique_ptr<Document> doc_;
    Style style_;
    ChartView view_;
    Document saved_;
    std::optional<QString> path_;
    QUndoStack undoStack_;
    quint64 revision_ = 0;
    int mergeSerial_ = 0;
    bool wasModified_ = false;
};

template <typename Edit>
decltype(auto) EditingModel::apply(const QString& name, Edit&& edit, int mergeKey) {
    EditState before = snapshot();
    using Result = decltype(edit(*doc_, style_));
    if constexpr (std::is_void_v<Result>) {
        try {
            edit(*doc_, style_);
        } catch (...) {
            rollBack(std::move(before));
            throw;
        }
        record(std::move(before), name, mergeKey);
    } else {
        std::optional<Result> result;
        try {
            result.emplace(edit(*doc_, style_));
        } catch (...) {
            rollBack(std::move(before));
            throw;
        }
        record(std::move(before), name, mergeKey);
        return Result(std::move(*result));
    }
}

}  // namespace quillbar

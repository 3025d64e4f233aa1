#pragma once

// What the rooms of the window share. The window is built of rooms: each owns a few of the form's
// widgets (no other code touches them), fills them from the editing model, and turns what the user
// does with them into the model's named steps. A room says what was refused in a box over the
// window and everything else on the status bar; no exception leaves one of its handlers.

#include <QLineEdit>
#include <QObject>
#include <QSet>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>

#include "document/edits.h"
#include "document/parsers.h"
#include "editor/dialogs.h"
#include "editor/editing_model.h"

namespace quillbar {

inline QString qt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string text(const QString& text) {
    return text.toStdString();
}
// Empty text stands for an absent value.
inline std::optional<std::string> optionalText(const QLineEdit* field) {
    const QString value = field->text();
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(text(value));
}

// A warning box over `over`'s window, with the reason as its informative text when there is one.
void warn(QWidget* over, const QString& title, const QString& text, const QString& reason = {});
// An information box over `over`'s window.
void inform(QWidget* over, const QString& title, const QString& text, const QString& details);

// Runs a handler's work, reporting whatever it throws in a box over `over`'s window: a refused
// name, voicing or length in its own box, anything else as something that went wrong.
template <typename Work>
void guarded(QWidget* over, Work&& work) {
    try {
        work();
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const edits::ChordNameError&) {
        ChordNameWarningMessageBox().exec();
    } catch (const edits::SectionNameError&) {
        SectionNameWarningMessageBox().exec();
    } catch (const edits::BlockLengthError&) {
        LengthWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn(over, "Something went wrong", "The action could not be completed.", error.what());
    }
}

// Fields whose text is refused: each is tinted, its tooltip says why, and so does the status bar
// until the mark is taken off (or something else is said).
class FieldMarks {
  public:
    explicit FieldMarks(QStatusBar& status) : status_(status) {}

    // Marks `field` with `reason`; an empty reason takes the mark off.
    void mark(QWidget* field, const QString& reason);
    bool marked(QWidget* field) const { return marked_.contains(field); }
    // Takes every mark off: the fields hold the model's values again.
    void clear();

  private:
    QStatusBar& status_;
    QSet<QWidget*> marked_;
    QString message_;
};

// The base of every room: the model it edits, the status bar it speaks on, and the widget whose
// window its boxes are shown over.
class Room : public QObject {
    Q_OBJECT
  public:
    Room(EditingModel& model, QStatusBar& status, QWidget* face, QObject* parent = nullptr)
        : QObject(parent), model_(model), status_(status), face_(face) {}

  protected:
    EditingModel& model() const { return model_; }
    const Document& document() const { return model_.document(); }
    QStatusBar& status() const { return status_; }
    QWidget* over() const { return face_->window(); }
    void say(const QString& message, int milliseconds) const {
        status_.showMessage(message, milliseconds);
    }

    template <typename Work>
    void guarded(Work&& work) const {
        quillbar::guarded(over(), std::forward<Work>(work));
    }
    // Runs `edit(document, style)` as one step of the model's history, reporting what it throws
    // (a refused edit changes nothing and records nothing). True when the edit went through.
    template <typename Edit>
    bool editStep(const QString& name, Edit&& edit) {
        bool done = false;
        guarded([&] {
            model_.apply(name, edit);
            done = true;
        });
        return done;
    }
    // A live edit of one field: steps of the same nonzero `mergeKey` join until the field is
    // left. Nothing while the room fills its widgets from the model.
    template <typename Change>
    void fieldEdit(const QString& name, int mergeKey, Change&& change) {
        if (!filling_) {
            guarded([&] { model_.apply(name, change, mergeKey); });
        }
    }

    // True while the room fills its widgets from the model: their signals are no edits then.
    bool filling_ = false;

  private:
    EditingModel& model_;
    QStatusBar& status_;
    QWidget* face_;
};

}  // namespace quillbar

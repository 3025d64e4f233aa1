#pragma once

// The Chords tab: the chord table and the fields that add, update and remove a chord. A click on a
// row copies it into the fields; Add, Update and Remove are steps of the history; Suggest fills the
// voicing fields from the built-in table. The voicing fields are checked as they are typed.

#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "editor/room.h"
#include "editor/tables.h"

namespace Ui {
class MainWindow;
}

class QUndoCommand;

namespace quillbar {

class ChordEditor : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        ChordTableView* table;
        QLineEdit* name;
        QLineEdit* guitar;
        QLineEdit* piano;
        QPushButton* guitarDialog;
        QPushButton* suggest;
        QPushButton* add;
        QPushButton* update;
        QPushButton* remove;
    };
    static Widgets of(Ui::MainWindow& form);

    ChordEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status, FieldMarks& marks,
                QObject* parent = nullptr);

    // Shows the model's chords anew (the fields keep what was typed in them).
    void show();
    // Marks the voicing fields that hold what Add would refuse.
    void checkFields();

  signals:
    // The chord list changed its names or their order: the chord picker follows.
    void chordsChanged();

  private:
    void addChord();
    void updateChord();
    void removeChord();
    // Fills both voicing fields from the built-in table for the chord name typed; the chord
    // selected in the table, when it is the one named, takes them as one step of the history.
    void suggestVoicings();
    void rowClicked(const QModelIndex& index);
    void openGuitarDialog();
    void clearFields();
    // Sets the voicings the fields give; false when voicings were typed and none could be set.
    bool applyVoicings(Chord& chord);
    // Puts the fields filled by Suggest back as its step is undone or redone.
    void followSuggestion();

    Widgets ui_;
    FieldMarks& marks_;
    ChordTableModel* rows_;
    // Voicing fields filled by Suggest follow its step through undo and redo, as long as they
    // still show what it put or found there.
    struct SuggestedFields {
        const QUndoCommand* step = nullptr;
        int index = 0;  // the history's index once the step was made
        QString name;
        QString before[2];  // guitar, piano
        QString after[2];
    };
    std::optional<SuggestedFields> suggested_;
};

}  // namespace quillbar

#include "editor/chord_editor.h"

#include <QUndoStack>
#include <algorithm>
#include <string_view>

#include "editor/dialogs.h"
#include "music/chord_symbol.h"
#include "music/voicing_table.h"
#include "ui_mainwindow.h"

namespace quillbar {

ChordEditor::Widgets ChordEditor::of(Ui::MainWindow& form) {
    return {form.chordTableView,       form.chordNameLineEdit,   form.guitarVoicingLineEdit,
            form.pianoVoicingLineEdit, form.guitarVoicingButton, form.suggestVoicingButton,
            form.addChordButton,       form.updateChordButton,   form.removeChordButton};
}

ChordEditor::ChordEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                         FieldMarks& marks, QObject* parent)
    : Room(model, status, widgets.table, parent),
      ui_(widgets),
      marks_(marks),
      rows_(new ChordTableModel(model, this)) {
    ui_.table->setItemModel(rows_);
    connect(ui_.table, &QTableView::clicked, this, &ChordEditor::rowClicked);
    connect(ui_.guitarDialog, &QPushButton::clicked, this, &ChordEditor::openGuitarDialog);
    connect(ui_.suggest, &QPushButton::clicked, this, &ChordEditor::suggestVoicings);
    connect(ui_.name, &QLineEdit::textChanged, this,
            [this](const QString& name) { ui_.suggest->setEnabled(!name.trimmed().isEmpty()); });
    connect(ui_.add, &QPushButton::clicked, this, &ChordEditor::addChord);
    connect(ui_.remove, &QPushButton::clicked, this, &ChordEditor::removeChord);
    connect(ui_.update, &QPushButton::clicked, this, &ChordEditor::updateChord);
    // A dragged chord changes the order of the names the chord picker lists.
    connect(rows_, &MItemModel::rowMoved, this, &ChordEditor::chordsChanged, Qt::QueuedConnection);
    for (QLineEdit* field : {ui_.guitar, ui_.piano}) {
        connect(field, &QLineEdit::textChanged, this, &ChordEditor::checkFields);
    }
    connect(&model.undoStack(), &QUndoStack::indexChanged, this, &ChordEditor::followSuggestion);
}

void ChordEditor::show() {
    rows_->reload();
}

void ChordEditor::checkFields() {
    const auto voicingProblem = [](QLineEdit* field, Instrument instrument) {
        if (field->text().isEmpty()) {
            return QString();
        }
        try {
            const VoicingList marks = parseFingering(text(field->text()), instrument);
            // The table and the file cannot show a guitar mark that holds a comma.
            const bool comma = instrument == Instrument::Guitar &&
                               std::any_of(marks.begin(), marks.end(), [](const std::string& mark) {
                                   return mark.find(',') != std::string::npos;
                               });
            if (!comma) {
                return QString();
            }
        } catch (const std::exception&) {
        }
        return QString("The %1 voicing \u201C%2\u201D is not understood.")
            .arg(qt(std::string(instrumentName(instrument))), field->text());
    };
    marks_.mark(ui_.guitar, voicingProblem(ui_.guitar, Instrument::Guitar));
    marks_.mark(ui_.piano, voicingProblem(ui_.piano, Instrument::Piano));
}

void ChordEditor::clearFields() {
    for (QLineEdit* field : {ui_.name, ui_.guitar, ui_.piano}) {
        field->clear();
        field->repaint();
    }
}

void ChordEditor::rowClicked(const QModelIndex& index) {
    ui_.name->setText(ui_.table->cell(index.row(), 0));
    ui_.guitar->setText(ui_.table->cell(index.row(), 1));
    ui_.piano->setText(ui_.table->cell(index.row(), 2));
}

void ChordEditor::openGuitarDialog() {
    GuitarDialog dialog(over());
    const std::optional<QString> voicing = dialog.getVoicing();
    if (voicing && !voicing->isEmpty()) {
        ui_.guitar->setText(*voicing);
    }
}

bool ChordEditor::applyVoicings(Chord& chord) {
    const QString guitar = ui_.guitar->text();
    const QString piano = ui_.piano->text();
    if (guitar.isEmpty() && piano.isEmpty()) {
        return true;
    }
    bool set = false;
    if (!guitar.isEmpty()) {
        try {
            VoicingList marks = parseFingering(text(guitar), Instrument::Guitar);
            // Six characters taken one a string may hold commas, which the chord table and the
            // file cannot show again.
            for (const std::string& mark : marks) {
                if (mark.find(',') != std::string::npos) {
                    throw VoicingError("A guitar mark holds a comma.");
                }
            }
            chord.voicings.set(Instrument::Guitar, std::move(marks));
            set = true;
        } catch (const VoicingError&) {
            VoicingWarningMessageBox().exec();
        }
    }
    if (!piano.isEmpty()) {
        chord.voicings.set(Instrument::Piano, parseFingering(text(piano), Instrument::Piano));
        set = true;
    }
    return set;
}

void ChordEditor::addChord() {
    guarded([this] {
        Chord chord(parseName(text(ui_.name->text())));
        edits::requireChordName(chord.name);
        if (!applyVoicings(chord)) {
            return;
        }
        const QString name = qt(chord.name);
        editStep("Add Chord " + name,
                 [&](Document& doc, Style&) { edits::addChord(doc, std::move(chord)); });
        rows_->reload();
        clearFields();
        emit chordsChanged();
    });
}

void ChordEditor::updateChord() {
    guarded([this] {
        const std::optional<int> row = ui_.table->selectedRow();
        if (!row) {
            return;
        }
        const auto index = static_cast<std::size_t>(*row);
        const Chord& listed = *document().chordList.at(index);
        Chord edited(parseName(text(ui_.name->text())), listed.voicings);
        edits::requireChordName(edited.name);
        if (!applyVoicings(edited)) {
            return;
        }
        const bool done = editStep("Update Chord " + qt(edited.name), [&](Document& doc, Style&) {
            edits::updateChord(doc, index, std::move(edited));
        });
        if (!done) {
            return;
        }
        emit chordsChanged();
        rows_->reload();
        clearFields();
    });
}

void ChordEditor::removeChord() {
    guarded([this] {
        const std::optional<int> row = ui_.table->selectedRow();
        if (!row) {
            return;
        }
        const auto index = static_cast<std::size_t>(*row);
        const QString name = qt(document().chordList.at(index)->name);
        editStep("Remove Chord " + name,
                 [&](Document& doc, Style&) { edits::removeChord(doc, index); });
        rows_->reload();
        clearFields();
        emit chordsChanged();
    });
}

void ChordEditor::suggestVoicings() {
    guarded([this] {
        const std::string name = parseName(text(ui_.name->text()));
        if (name.empty()) {
            return;
        }
        if (!music::parseChordSymbol(name)) {
            say(QString("No voicings to suggest for %1: it is not a chord's name, which is a root "
                        "from A to G and the kind of chord, such as Am7. Nothing was changed.")
                    .arg(qt(name)),
                10000);
            return;
        }
        const std::optional<VoicingList> found[2] = {music::suggestGuitarVoicing(name),
                                                     music::suggestPianoVoicing(name)};
        if (!found[0] && !found[1]) {
            say(QString("No voicings to suggest for %1: the table does not know its kind of "
                        "chord. Nothing was changed.")
                    .arg(qt(name)),
                10000);
            return;
        }
        QLineEdit* const fields[2] = {ui_.guitar, ui_.piano};
        SuggestedFields shown;
        shown.name = ui_.name->text();
        for (int i = 0; i < 2; ++i) {
            shown.before[i] = fields[i]->text();
            shown.after[i] = found[i] ? qt(joinVoicing(*found[i])) : shown.before[i];
        }

        // The chord selected in the table is the one being edited when the name field still
        // names it: it takes the voicings at once. Any other name is a chord still to be added
        // (or a renaming still to be applied), which only the fields hold until Add or Update.
        suggested_.reset();
        const std::optional<int> row = ui_.table->selectedRow();
        const auto index = static_cast<std::size_t>(row.value_or(0));
        if (row && index < document().chordList.size() &&
            document().chordList[index]->name == name) {
            QUndoStack& stack = model().undoStack();
            const int start = stack.index();
            model().closeMerge();
            editStep("Suggest Voicings " + qt(name), [&](Document& doc, Style&) {
                Chord chord = *doc.chordList[index];
                for (int i = 0; i < 2; ++i) {
                    if (found[i]) {
                        chord.voicings.set(instruments[i], *found[i]);
                    }
                }
                edits::updateChord(doc, index, std::move(chord));
            });
            rows_->reload();
            ui_.table->selectRow(*row);
            if (stack.index() != start) {
                shown.step = stack.command(stack.index() - 1);
                shown.index = stack.index();
                suggested_ = shown;
            }
        }
        for (int i = 0; i < 2; ++i) {
            fields[i]->setText(shown.after[i]);
        }
        say(!found[0] ? QString("Suggested a piano voicing for %1; slash chords get no guitar "
                                "shape from the table.")
                            .arg(qt(name))
                      : QString("Suggested voicings for %1.").arg(qt(name)),
            8000);
    });
}

void ChordEditor::followSuggestion() {
    if (!suggested_) {
        return;
    }
    const QUndoStack& stack = model().undoStack();
    const SuggestedFields& shown = *suggested_;
    // The step may be gone: dropped by a new edit after undoing it, or by a new session.
    if (stack.command(shown.index - 1) != shown.step) {
        suggested_.reset();
        return;
    }
    QLineEdit* const fields[2] = {ui_.guitar, ui_.piano};
    const auto fieldsShow = [&](const QString(&texts)[2]) {
        return ui_.name->text() == shown.name && fields[0]->text() == texts[0] &&
               fields[1]->text() == texts[1];
    };
    const auto show = [&](const QString(&texts)[2]) {
        for (int i = 0; i < 2; ++i) {
            fields[i]->setText(texts[i]);
        }
    };
    if (stack.index() == shown.index - 1 && fieldsShow(shown.after)) {
        show(shown.before);
    } else if (stack.index() == shown.index && fieldsShow(shown.before)) {
        show(shown.after);
    }
}

}  // namespace quillbar

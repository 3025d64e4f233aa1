#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "music/chord_symbol.h"
#include "music/voicing_table.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

// ---- Chord, section and block editing ---------------------------------------------------------

void DocumentWindow::clearChordLineEdits() {
    for (QLineEdit* field :
         {ui->chordNameLineEdit, ui->guitarVoicingLineEdit, ui->pianoVoicingLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::clearSectionLineEdits() {
    ui->sectionNameLineEdit->clear();
    ui->sectionNameLineEdit->repaint();
}

void DocumentWindow::clearBlockLineEdits() {
    for (QLineEdit* field : {ui->blockLengthLineEdit, ui->blockNotesLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::chordClickedAction(const QModelIndex& index) {
    const ChordTableView& table = *ui->chordTableView;
    ui->chordNameLineEdit->setText(table.cell(index.row(), 0));
    ui->guitarVoicingLineEdit->setText(table.cell(index.row(), 1));
    ui->pianoVoicingLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::sectionClickedAction(const QModelIndex& index) {
    const QString name = ui->sectionTableView->cell(index.row(), 0);
    ui->sectionNameLineEdit->setText(name);
    if (!name.isEmpty()) {
        const int entry = ui->blockSectionComboBox->findText(name);
        if (entry >= 0) {
            ui->blockSectionComboBox->setCurrentIndex(entry);
        }
    }
}

void DocumentWindow::blockClickedAction(const QModelIndex& index) {
    const BlockTableView& table = *ui->blockTableView;
    const QString chord = table.cell(index.row(), 0);
    ui->blockChordComboBox->setCurrentIndex(chord.isEmpty() ? 0 : entryOfChord(chord));
    ui->blockLengthLineEdit->setText(table.cell(index.row(), 1));
    ui->blockNotesLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::guitarVoicingAction() {
    GuitarDialog dialog(this);
    const std::optional<QString> voicing = dialog.getVoicing();
    if (voicing && !voicing->isEmpty()) {
        ui->guitarVoicingLineEdit->setText(*voicing);
    }
}

void DocumentWindow::suggestVoicingAction() {
    guarded([this] {
        const std::string name = parseName(text(ui->chordNameLineEdit->text()));
        if (name.empty()) {
            return;
        }
        if (!music::parseChordSymbol(name)) {
            statusBar()->showMessage(
                QString("No voicings to suggest for %1: it is not a chord's name, which is a root "
                        "from A to G and the kind of chord, such as Am7. Nothing was changed.")
                    .arg(qt(name)),
                10000);
            return;
        }
        const std::optional<VoicingList> found[2] = {music::suggestGuitarVoicing(name),
                                                     music::suggestPianoVoicing(name)};
        if (!found[0] && !found[1]) {
            statusBar()->showMessage(
                QString("No voicings to suggest for %1: the table does not know its kind of "
                        "chord. Nothing was changed.")
                    .arg(qt(name)),
                10000);
            return;
        }
        QLineEdit* const fields[2] = {ui->guitarVoicingLineEdit, ui->pianoVoicingLineEdit};
        SuggestedFields shown;
        shown.name = ui->chordNameLineEdit->text();
        for (int i = 0; i < 2; ++i) {
            shown.before[i] = fields[i]->text();
            shown.after[i] = found[i] ? qt(joinVoicing(*found[i])) : shown.before[i];
        }

        // The chord selected in the table is the one being edited when the name field still
        // names it: it takes the voicings at once. Any other name is a chord still to be added
        // (or a renaming still to be applied), which only the fields hold until Add or Update.
        suggested_.reset();
        const std::optional<int> row = ui->chordTableView->selectedRow();
        const auto index = static_cast<std::size_t>(row.value_or(0));
        if (row && index < model_.document().chordList.size() &&
            model_.document().chordList[index]->name == name) {
            QUndoStack& stack = model_.undoStack();
            const int start = stack.index();
            model_.closeMerge();
            editStep("Suggest Voicings " + qt(name), [&](Document& doc, Style&) {
                Chord chord = *doc.chordList[index];
                for (int i = 0; i < 2; ++i) {
                    if (found[i]) {
                        chord.voicings.set(instruments[i], *found[i]);
                    }
                }
                edits::updateChord(doc, index, std::move(chord));
            });
            ui->chordTableView->populate(model_.document().chordList);
            ui->chordTableView->selectRow(*row);
            if (stack.index() != start) {
                shown.step = stack.command(stack.index() - 1);
                shown.index = stack.index();
                suggested_ = shown;
            }
        }
        for (int i = 0; i < 2; ++i) {
            fields[i]->setText(shown.after[i]);
        }
        statusBar()->showMessage(
            !found[0] ? QString("Suggested a piano voicing for %1; slash chords get no guitar "
                                "shape from the table.")
                            .arg(qt(name))
                      : QString("Suggested voicings for %1.").arg(qt(name)),
            8000);
    });
}

void DocumentWindow::followSuggestion() {
    if (!suggested_) {
        return;
    }
    const QUndoStack& stack = model_.undoStack();
    const SuggestedFields& shown = *suggested_;
    // The step may be gone: dropped by a new edit after undoing it, or by a new session.
    if (stack.command(shown.index - 1) != shown.step) {
        suggested_.reset();
        return;
    }
    QLineEdit* const fields[2] = {ui->guitarVoicingLineEdit, ui->pianoVoicingLineEdit};
    const auto fieldsShow = [&](const QString(&texts)[2]) {
        return ui->chordNameLineEdit->text() == shown.name && fields[0]->text() == texts[0] &&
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

bool DocumentWindow::applyVoicings(Chord& chord) {
    const QString guitar = ui->guitarVoicingLineEdit->text();
    const QString piano = ui->pianoVoicingLineEdit->text();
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

std::optional<Chord> DocumentWindow::chordFromFields() {
    Chord chord(parseName(text(ui->chordNameLineEdit->text())));
    edits::requireChordName(chord.name);
    if (!applyVoicings(chord)) {
        return std::nullopt;
    }
    return chord;
}

void DocumentWindow::addChordAction() {
    guarded([this] {
        std::optional<Chord> chord = chordFromFields();
        if (!chord) {
            return;
        }
        const QString name = qt(chord->name);
        editStep("Add Chord " + name, [&](Document& doc, Style&) {
            updateChords(doc);
            edits::addChord(doc, std::move(*chord));
        });
        ui->chordTableView->populate(model_.document().chordList);
        clearChordLineEdits();
        updateChordDict();
    });
}

void DocumentWindow::updateChordAction() {
    guarded([this] {
        const std::optional<int> row = ui->chordTableView->selectedRow();
        if (!row) {
            return;
        }
        const auto index = static_cast<std::size_t>(*row);
        const Chord& listed = *model_.document().chordList.at(index);
        Chord edited(parseName(text(ui->chordNameLineEdit->text())), listed.voicings);
        edits::requireChordName(edited.name);
        if (!applyVoicings(edited)) {
            return;
        }
        const bool done = editStep("Update Chord " + qt(edited.name), [&](Document& doc, Style&) {
            updateChords(doc);
            storeShownBlocks(doc);
            edits::updateChord(doc, index, std::move(edited));
        });
        if (!done) {
            return;
        }
        updateChordDict();
        const Document& doc = model_.document();
        ui->chordTableView->populate(doc.chordList);
        if (currentSection && !doc.sectionList[*currentSection].blockList.empty()) {
            ui->blockTableView->populate(doc.sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
    });
}

void DocumentWindow::removeChordAction() {
    guarded([this] {
        const std::optional<int> row = ui->chordTableView->selectedRow();
        if (!row) {
            return;
        }
        const auto index = static_cast<std::size_t>(*row);
        const QString name = qt(parseName(text(ui->chordTableView->cell(*row, 0))));
        editStep("Remove Chord " + name, [&](Document& doc, Style&) {
            updateChords(doc);
            storeShownBlocks(doc);
            edits::removeChord(doc, index);
        });
        const Document& doc = model_.document();
        ui->chordTableView->populate(doc.chordList);
        if (currentSection) {
            ui->blockTableView->populate(doc.sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
        updateChordDict();
    });
}

void DocumentWindow::addSectionAction() {
    const std::string name = text(ui->sectionNameLineEdit->text());
    const bool done = editStep("Add Section " + qt(name), [&](Document& doc, Style&) {
        updateSections(doc);
        edits::addSection(doc, name);
    });
    if (done) {
        ui->sectionTableView->populate(model_.document().sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    }
}

void DocumentWindow::updateSectionAction() {
    const std::optional<int> row = ui->sectionTableView->selectedRow();
    if (!row) {
        return;
    }
    const std::string name = text(ui->sectionNameLineEdit->text());
    const bool done = editStep("Rename Section", [&](Document& doc, Style&) {
        updateSections(doc);
        edits::renameSection(doc, static_cast<std::size_t>(*row), name);
    });
    if (done) {
        ui->sectionTableView->populate(model_.document().sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    }
}

void DocumentWindow::removeSectionAction() {
    const std::optional<int> row = ui->sectionTableView->selectedRow();
    if (!row) {
        return;
    }
    const auto removed = static_cast<std::size_t>(*row);
    const std::optional<std::size_t> shown = currentSection;
    const QString name = ui->sectionTableView->cell(*row, 0);
    const bool done = editStep("Remove Section " + name, [&](Document& doc, Style&) {
        updateSections(doc);
        edits::removeSection(doc, removed);
    });
    if (!done) {
        currentSection = shown;
        return;
    }
    if (currentSection == removed) {
        currentSection.reset();
    } else if (currentSection && *currentSection > removed) {
        --*currentSection;
    }
    ui->sectionTableView->populate(model_.document().sectionList);
    clearSectionLineEdits();
    updateSectionDict();
}

Block DocumentWindow::blockFromFields() const {
    const std::optional<double> length = parseFiniteNumber(text(ui->blockLengthLineEdit->text()));
    if (!length) {
        throw edits::BlockLengthError(0);
    }
    edits::requireBlockLength(*length);
    return Block(*length, chordOfEntry(ui->blockChordComboBox->currentIndex()),
                 text(ui->blockNotesLineEdit->text()));
}

void DocumentWindow::addBlockAction() {
    if (!currentSection) {
        return;
    }
    const std::size_t section = *currentSection;
    const bool done = editStep("Add Block", [&](Document& doc, Style&) {
        updateBlocks(doc, section);
        edits::addBlock(doc, section, blockFromFields());
    });
    if (done) {
        ui->blockTableView->populate(model_.document().sectionList[section].blockList);
        clearBlockLineEdits();
    }
}

void DocumentWindow::updateBlockAction() {
    const std::optional<int> row = ui->blockTableView->selectedRow();
    if (!currentSection || !row) {
        return;
    }
    const std::size_t section = *currentSection;
    const bool done = editStep("Update Block", [&](Document& doc, Style&) {
        updateBlocks(doc, section);
        edits::updateBlock(doc, section, static_cast<std::size_t>(*row), blockFromFields());
    });
    if (done) {
        ui->blockTableView->populate(model_.document().sectionList[section].blockList);
        clearBlockLineEdits();
    }
}

void DocumentWindow::removeBlockAction() {
    const std::optional<int> row = ui->blockTableView->selectedRow();
    if (!currentSection || !row) {
        return;
    }
    const std::size_t section = *currentSection;
    editStep("Remove Block", [&](Document& doc, Style&) {
        updateBlocks(doc, section);
        edits::removeBlock(doc, section, static_cast<std::size_t>(*row));
    });
    ui->blockTableView->populate(model_.document().sectionList[section].blockList);
}

}  // namespace quillbar

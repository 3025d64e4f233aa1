#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

#include "common/error.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "music/chord_symbol.h"
#include "music/voicing_table.h"

namespace quillbar {

using namespace window_support;

// ---- Chord, section and block editing ---------------------------------------------------------

void DocumentWindow::clearChordLineEdits() {
    for (QLineEdit* field :
         {window.chordNameLineEdit, window.guitarVoicingLineEdit, window.pianoVoicingLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::clearSectionLineEdits() {
    window.sectionNameLineEdit->clear();
    window.sectionNameLineEdit->repaint();
}

void DocumentWindow::clearBlockLineEdits() {
    for (QLineEdit* field : {window.blockLengthLineEdit, window.blockNotesLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::chordClickedAction(const QModelIndex& index) {
    const ChordTableView& table = *window.chordTableView;
    window.chordNameLineEdit->setText(table.cell(index.row(), 0));
    window.guitarVoicingLineEdit->setText(table.cell(index.row(), 1));
    window.pianoVoicingLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::sectionClickedAction(const QModelIndex& index) {
    const QString name = window.sectionTableView->cell(index.row(), 0);
    window.sectionNameLineEdit->setText(name);
    if (!name.isEmpty()) {
        const int entry = window.blockSectionComboBox->findText(name);
        if (entry >= 0) {
            window.blockSectionComboBox->setCurrentIndex(entry);
        }
    }
}

void DocumentWindow::blockClickedAction(const QModelIndex& index) {
    const BlockTableView& table = *window.blockTableView;
    const QString chord = table.cell(index.row(), 0);
    window.blockChordComboBox->setCurrentIndex(chord.isEmpty() ? 0 : entryOfChord(chord));
    window.blockLengthLineEdit->setText(table.cell(index.row(), 1));
    window.blockNotesLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::guitarVoicingAction() {
    GuitarDialog dialog(this);
    const std::optional<QString> voicing = dialog.getVoicing();
    if (voicing && !voicing->isEmpty()) {
        window.guitarVoicingLineEdit->setText(*voicing);
    }
}

void DocumentWindow::suggestVoicingAction() {
    guarded([this] {
        const std::string name = parseName(text(window.chordNameLineEdit->text()));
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
        QLineEdit* const fields[2] = {window.guitarVoicingLineEdit, window.pianoVoicingLineEdit};
        SuggestedFields shown;
        shown.name = window.chordNameLineEdit->text();
        for (int i = 0; i < 2; ++i) {
            shown.before[i] = fields[i]->text();
            shown.after[i] = found[i] ? qt(joinVoicing(*found[i])) : shown.before[i];
        }

        // The chord selected in the table is the one being edited when the name field still
        // names it: it takes the voicings at once. Any other name is a chord still to be added
        // (or a renaming still to be applied), which only the fields hold until Add or Update.
        suggested_.reset();
        const std::optional<int> row = window.chordTableView->selectedRow();
        if (row && static_cast<std::size_t>(*row) < doc->chordList.size() &&
            doc->chordList[static_cast<std::size_t>(*row)]->name == name) {
            const ChordPtr chord = doc->chordList[static_cast<std::size_t>(*row)];
            QUndoStack& stack = model.undoStack();
            const int start = stack.index();
            model.closeMerge();
            editStep("Suggest Voicings " + qt(name), [&] {
                if (found[0]) {
                    chord->voicings.set("guitar", *found[0]);
                }
                if (found[1]) {
                    chord->voicings.set("piano", *found[1]);
                }
            });
            window.chordTableView->populate(doc->chordList);
            window.chordTableView->selectRow(*row);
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
    const QUndoStack& stack = model.undoStack();
    const SuggestedFields& shown = *suggested_;
    // The step may be gone: dropped by a new edit after undoing it, or by a new session.
    if (stack.command(shown.index - 1) != shown.step) {
        suggested_.reset();
        return;
    }
    QLineEdit* const fields[2] = {window.guitarVoicingLineEdit, window.pianoVoicingLineEdit};
    const auto fieldsShow = [&](const QString(&texts)[2]) {
        return window.chordNameLineEdit->text() == shown.name && fields[0]->text() == texts[0] &&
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
    const QString guitar = window.guitarVoicingLineEdit->text();
    const QString piano = window.pianoVoicingLineEdit->text();
    if (guitar.isEmpty() && piano.isEmpty()) {
        return true;
    }
    bool set = false;
    if (!guitar.isEmpty()) {
        try {
            VoicingList marks = parseFingering(text(guitar), "guitar");
            // Six characters taken one a string may hold commas, which the chord table and the
            // file cannot show again.
            for (const std::string& mark : marks) {
                if (mark.find(',') != std::string::npos) {
                    throw VoicingError("A guitar mark holds a comma.");
                }
            }
            chord.voicings.set("guitar", std::move(marks));
            set = true;
        } catch (const VoicingError&) {
            VoicingWarningMessageBox().exec();
        }
    }
    if (!piano.isEmpty()) {
        chord.voicings.set("piano", parseFingering(text(piano), "piano"));
        set = true;
    }
    return set;
}

void DocumentWindow::addChordAction() {
    editStep("Add Chord", [this] {
        updateChords();
        const std::string name = parseName(text(window.chordNameLineEdit->text()));
        if (name.empty()) {
            ChordNameWarningMessageBox().exec();
            return;
        }
        auto chord = std::make_shared<Chord>(name);
        if (!applyVoicings(*chord)) {
            return;
        }
        stepName_ = "Add Chord " + qt(name);
        doc->chordList.push_back(std::move(chord));
        window.chordTableView->populate(doc->chordList);
        clearChordLineEdits();
        updateChordDict();
    });
}

void DocumentWindow::updateChordAction() {
    editStep("Update Chord", [this] {
        const std::optional<int> row = window.chordTableView->selectedRow();
        if (!row) {
            return;
        }
        updateChords();
        storeShownBlocks();
        ChordPtr& chord = doc->chordList.at(static_cast<std::size_t>(*row));
        const std::string oldName = chord->name;
        const std::string newName = parseName(text(window.chordNameLineEdit->text()));
        if (newName.empty()) {
            ChordNameWarningMessageBox().exec();
            return;
        }
        Chord edited = *chord;
        edited.name = newName;
        if (!applyVoicings(edited)) {
            return;
        }
        stepName_ = "Update Chord " + qt(newName);
        *chord = std::move(edited);
        updateChordDict();
        window.chordTableView->populate(doc->chordList);
        for (Section& section : doc->sectionList) {
            for (Block& block : section.blockList) {
                if (block.chord && block.chord->name == oldName) {
                    block.chord->name = newName;
                }
            }
        }
        if (currentSection && !doc->sectionList[*currentSection].blockList.empty()) {
            window.blockTableView->populate(doc->sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
    });
}

void DocumentWindow::removeChordAction() {
    editStep("Remove Chord", [this] {
        const std::optional<int> row = window.chordTableView->selectedRow();
        if (!row) {
            return;
        }
        updateChords();
        storeShownBlocks();
        const auto at = doc->chordList.begin() + *row;
        const std::string name = (*at)->name;
        stepName_ = "Remove Chord " + qt(name);
        doc->chordList.erase(at);
        window.chordTableView->populate(doc->chordList);
        for (Section& section : doc->sectionList) {
            for (Block& block : section.blockList) {
                if (block.chord && block.chord->name == name) {
                    block.chord = nullptr;
                }
            }
        }
        if (currentSection) {
            window.blockTableView->populate(doc->sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
        updateChordDict();
    });
}

namespace {

bool nameTaken(const std::vector<Section>& sections, const std::string& name) {
    return std::any_of(sections.begin(), sections.end(),
                       [&name](const Section& section) { return section.name == name; });
}

}  // namespace

void DocumentWindow::addSectionAction() {
    editStep("Add Section", [this] {
        updateSections();
        const std::string name = text(window.sectionNameLineEdit->text());
        if (name.empty() || nameTaken(doc->sectionList, name)) {
            SectionNameWarningMessageBox().exec();
            return;
        }
        stepName_ = "Add Section " + qt(name);
        doc->sectionList.emplace_back(std::vector<Block>{}, name);
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

void DocumentWindow::updateSectionAction() {
    editStep("Rename Section", [this] {
        const std::optional<int> row = window.sectionTableView->selectedRow();
        if (!row) {
            return;
        }
        updateSections();
        const std::string name = text(window.sectionNameLineEdit->text());
        if (name.empty() || nameTaken(doc->sectionList, name)) {
            SectionNameWarningMessageBox().exec();
            return;
        }
        doc->sectionList.at(static_cast<std::size_t>(*row)).name = name;
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

void DocumentWindow::removeSectionAction() {
    editStep("Remove Section", [this] {
        const std::optional<int> row = window.sectionTableView->selectedRow();
        if (!row) {
            return;
        }
        updateSections();
        const auto removed = static_cast<std::size_t>(*row);
        stepName_ = "Remove Section " + qt(doc->sectionList.at(removed).name.value_or(""));
        doc->sectionList.erase(doc->sectionList.begin() + *row);
        if (currentSection == removed) {
            currentSection.reset();
        } else if (currentSection && *currentSection > removed) {
            --*currentSection;
        }
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

std::optional<double> DocumentWindow::readBlockLength() {
    const std::optional<double> length =
        parseFiniteNumber(text(window.blockLengthLineEdit->text()));
    if (!length || *length <= 0 || *length > maxBlockBeats) {
        LengthWarningMessageBox().exec();
        return std::nullopt;
    }
    return length;
}

Block DocumentWindow::blockFromFields(double length) const {
    return Block(length, chordOfEntry(window.blockChordComboBox->currentIndex()),
                 text(window.blockNotesLineEdit->text()));
}

void DocumentWindow::addBlockAction() {
    editStep("Add Block", [this] {
        if (!currentSection) {
            return;
        }
        updateBlocks(*currentSection);
        const std::optional<double> length = readBlockLength();
        if (!length) {
            return;
        }
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.push_back(blockFromFields(*length));
        window.blockTableView->populate(blocks);
        clearBlockLineEdits();
    });
}

void DocumentWindow::updateBlockAction() {
    editStep("Update Block", [this] {
        const std::optional<int> row = window.blockTableView->selectedRow();
        if (!currentSection || !row) {
            return;
        }
        updateBlocks(*currentSection);
        const std::optional<double> length = readBlockLength();
        if (!length) {
            return;
        }
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.at(static_cast<std::size_t>(*row)) = blockFromFields(*length);
        window.blockTableView->populate(blocks);
        clearBlockLineEdits();
    });
}

void DocumentWindow::removeBlockAction() {
    editStep("Remove Block", [this] {
        const std::optional<int> row = window.blockTableView->selectedRow();
        if (!currentSection || !row) {
            return;
        }
        updateBlocks(*currentSection);
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.erase(blocks.begin() + *row);
        window.blockTableView->populate(blocks);
    });
}

}  // namespace quillbar

#include "editor/block_editor.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <algorithm>

#include "common/text.h"
#include "ui_mainwindow.h"

namespace quillbar {

BlockEditor::Widgets BlockEditor::of(Ui::MainWindow& form) {
    return {form.blockSectionComboBox, form.blockTableView,     form.blockChordComboBox,
            form.blockLengthLineEdit,  form.blockNotesLineEdit, form.addBlockButton,
            form.updateBlockButton,    form.removeBlockButton,  BlockMarks::of(form)};
}

BlockEditor::BlockEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                         FieldMarks& marks, QObject* parent)
    : Room(model, status, widgets.table, parent),
      ui_(widgets),
      fieldMarks_(marks),
      rows_(new BlockTableModel(model, this)) {
    ui_.table->setItemModel(rows_);
    marks_ = new BlockMarks(
        ui_.marks, [this] { return selectedBlock(); }, model, status, marks, this);
    connect(ui_.sectionPicker, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BlockEditor::sectionPicked);
    connect(ui_.add, &QPushButton::clicked, this, &BlockEditor::addBlock);
    connect(ui_.remove, &QPushButton::clicked, this, &BlockEditor::removeBlock);
    connect(ui_.update, &QPushButton::clicked, this, &BlockEditor::updateBlock);
    connect(ui_.table, &QTableView::clicked, this, &BlockEditor::rowClicked);
    connect(ui_.length, &QLineEdit::textChanged, this, &BlockEditor::checkFields);
    // The marks shown are those of the row selected; a table shown anew has none.
    connect(ui_.table->selectionModel(), &QItemSelectionModel::selectionChanged, marks_,
            &BlockMarks::show);
    connect(rows_, &QAbstractItemModel::modelReset, marks_, &BlockMarks::show);
    refreshChords();
    refreshSections();
}

std::optional<std::pair<std::size_t, std::size_t>> BlockEditor::selectedBlock() const {
    const std::optional<std::size_t> section = rows_->section();
    const std::optional<int> row = ui_.table->selectedRow();
    const std::vector<Section>& sections = document().sectionList;
    if (!section || !row || *section >= sections.size() ||
        static_cast<std::size_t>(*row) >= sections[*section].blockList.size()) {
        return std::nullopt;
    }
    return std::pair(*section, static_cast<std::size_t>(*row));
}

void BlockEditor::refreshChords() {
    chordEntries_ = {"None"};
    for (const ChordPtr& chord : document().chordList) {
        const QString name = qt(chord->name);
        if (std::find(chordEntries_.begin() + 1, chordEntries_.end(), name) ==
            chordEntries_.end()) {
            chordEntries_.push_back(name);
        }
    }
    // The chord picked for the next block stays picked while it is still a chord of the song, as
    // the other fields keep what was typed in them.
    const int picked = ui_.chordPicker->currentIndex();
    const QString kept = picked > 0 ? ui_.chordPicker->currentText() : QString();
    ui_.chordPicker->clear();
    for (const QString& name : chordEntries_) {
        ui_.chordPicker->addItem(name);
    }
    if (!kept.isEmpty()) {
        ui_.chordPicker->setCurrentIndex(entryOfChord(kept));
    }
}

void BlockEditor::refreshSections() {
    std::vector<QString> names;
    for (const Section& section : document().sectionList) {
        const QString name = qt(section.name.value_or(""));
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    // Clearing and refilling the picker makes sectionPicked show the first section.
    ui_.sectionPicker->clear();
    for (const QString& name : names) {
        ui_.sectionPicker->addItem(name);
    }
}

void BlockEditor::sectionPicked() {
    const QString name = ui_.sectionPicker->currentText();
    rows_->setSection(name.isEmpty() ? std::nullopt : sectionIndex(name));
}

void BlockEditor::showSection(const QString& name) {
    const int entry = ui_.sectionPicker->findText(name);
    if (entry >= 0) {
        ui_.sectionPicker->setCurrentIndex(entry);
    }
}

void BlockEditor::show() {
    refreshChords();
    showAgain(rows_->section(), ui_.table->selectedRow());
}

void BlockEditor::followSectionMove(int from, int to) {
    std::optional<std::size_t> shown = rows_->section();
    if (shown) {
        const auto at = static_cast<int>(*shown);
        if (at == from) {
            shown = static_cast<std::size_t>(to);
        } else if (from < at && at <= to) {
            shown = static_cast<std::size_t>(at - 1);
        } else if (to <= at && at < from) {
            shown = static_cast<std::size_t>(at + 1);
        }
    }
    showAgain(shown, ui_.table->selectedRow());
}

void BlockEditor::showAgain(std::optional<std::size_t> section, std::optional<int> block) {
    refreshSections();
    const Document& doc = document();
    if (section && *section < doc.sectionList.size()) {
        const int entry =
            ui_.sectionPicker->findText(qt(doc.sectionList[*section].name.value_or("")));
        if (entry >= 0 && entry != ui_.sectionPicker->currentIndex()) {
            ui_.sectionPicker->setCurrentIndex(entry);
        }
    }
    // The row selected before stays selected, where it still is, so that the marks shown follow
    // an undo.
    if (block && rows_->section() == section && *block < ui_.table->rowCount()) {
        ui_.table->selectRow(*block);
    }
    marks_->show();
}

std::optional<std::size_t> BlockEditor::sectionIndex(const QString& name) const {
    const std::vector<Section>& sections = document().sectionList;
    const std::string wanted = text(name);
    for (std::size_t i = sections.size(); i-- > 0;) {
        if (sections[i].name.value_or("") == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

ChordPtr BlockEditor::chordOfEntry(int entry) const {
    if (entry <= 0 || static_cast<std::size_t>(entry) >= chordEntries_.size()) {
        return nullptr;
    }
    const std::string name = text(chordEntries_[static_cast<std::size_t>(entry)]);
    const std::vector<ChordPtr>& chords = document().chordList;
    const auto last = std::find_if(chords.rbegin(), chords.rend(),
                                   [&name](const ChordPtr& chord) { return chord->name == name; });
    return last != chords.rend() ? *last : nullptr;
}

int BlockEditor::entryOfChord(const QString& name) const {
    // By position from the second entry on: a chord named "None" is still a chord.
    for (std::size_t i = 1; i < chordEntries_.size(); ++i) {
        if (chordEntries_[i] == name) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void BlockEditor::checkFields() {
    const QString entered = ui_.length->text();
    const std::optional<double> length = parseFiniteNumber(text(entered));
    fieldMarks_.mark(ui_.length,
                     entered.isEmpty() || (length && *length > 0 && *length <= maxBlockBeats)
                         ? QString()
                         : QString("The block length \u201C%1\u201D is not a number of beats "
                                   "above zero and at most %2.")
                               .arg(entered)
                               .arg(maxBlockBeats));
}

void BlockEditor::clearFields() {
    for (QLineEdit* field : {ui_.length, ui_.notes}) {
        field->clear();
        field->repaint();
    }
}

void BlockEditor::rowClicked(const QModelIndex& index) {
    const QString chord = ui_.table->cell(index.row(), 0);
    ui_.chordPicker->setCurrentIndex(chord.isEmpty() ? 0 : entryOfChord(chord));
    ui_.length->setText(ui_.table->cell(index.row(), 1));
    ui_.notes->setText(ui_.table->cell(index.row(), 2));
}

Block BlockEditor::blockFromFields() const {
    const std::optional<double> length = parseFiniteNumber(text(ui_.length->text()));
    if (!length) {
        throw edits::BlockLengthError(0);
    }
    edits::requireBlockLength(*length);
    // An empty notes field is no notes, as the table shows them.
    return Block(*length, chordOfEntry(ui_.chordPicker->currentIndex()), optionalText(ui_.notes));
}

void BlockEditor::addBlock() {
    const std::optional<std::size_t> section = rows_->section();
    if (!section) {
        return;
    }
    if (editStep("Add Block", [&](Document& doc, Style&) {
            edits::addBlock(doc, *section, blockFromFields());
        })) {
        rows_->reload();
        clearFields();
    }
}

void BlockEditor::updateBlock() {
    const std::optional<std::size_t> section = rows_->section();
    const std::optional<int> row = ui_.table->selectedRow();
    if (!section || !row) {
        return;
    }
    if (editStep("Update Block", [&](Document& doc, Style&) {
            edits::updateBlock(doc, *section, static_cast<std::size_t>(*row), blockFromFields());
        })) {
        rows_->reload();
        clearFields();
    }
}

void BlockEditor::removeBlock() {
    const std::optional<std::size_t> section = rows_->section();
    const std::optional<int> row = ui_.table->selectedRow();
    if (!section || !row) {
        return;
    }
    editStep("Remove Block", [&](Document& doc, Style&) {
        edits::removeBlock(doc, *section, static_cast<std::size_t>(*row));
    });
    rows_->reload();
}

}  // namespace quillbar

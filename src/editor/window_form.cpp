#include <QApplication>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <algorithm>
#include <map>
#include <tuple>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "music/key.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

// ---- Form and document ------------------------------------------------------------------------

void DocumentWindow::UIInitDocument() {
    const Document& doc = model_.document();
    updateTitleBar();
    ui->titleLineEdit->setText(qt(doc.title));
    ui->subtitleLineEdit->setText(qt(doc.subtitle.value_or("")));
    ui->composerLineEdit->setText(qt(doc.composer.value_or("")));
    ui->arrangerLineEdit->setText(qt(doc.arranger.value_or("")));
    ui->timeSignatureSpinBox->setValue(doc.timeSignature);
    ui->tempoLineEdit->setText(qt(doc.tempo.value_or("")));
    showKeyAndCapo(doc);
    ui->chordTableView->populate(doc.chordList);
    ui->sectionTableView->populate(doc.sectionList);
    if (doc.sectionList.empty()) {
        ui->blockTableView->populate({});
    } else {
        ui->blockTableView->populate(doc.sectionList.front().blockList);
    }
    // The block table shows the model's own rows: there is nothing to store when the refreshed
    // section picker changes the section shown.
    currentSection.reset();
    updateSectionDict();
    updateChordDict();
}

void DocumentWindow::fillKeyPicker() {
    ui->keyComboBox->addItem("none");
    std::vector<music::Key> keys = music::songKeys();
    // As a musician looks a key up: by letter from C, flats before sharps; majors, then minors.
    std::stable_sort(keys.begin(), keys.end(), [](const music::Key& a, const music::Key& b) {
        const auto place = [](const music::Key& k) {
            return std::tuple(k.minor, k.tonic.letter, k.tonic.accidental);
        };
        return place(a) < place(b);
    });
    for (const music::Key& key : keys) {
        ui->keyComboBox->addItem(qt(music::keyName(key)), qt(music::keyName(key)));
    }
    ui->keyComboBox->setMaxVisibleItems(16);
}

void DocumentWindow::showKeyAndCapo(const Document& doc) {
    const int at = doc.key ? ui->keyComboBox->findData(qt(music::keyName(*doc.key))) : 0;
    ui->keyComboBox->setCurrentIndex(std::max(at, 0));
    ui->capoSpinBox->setValue(doc.capo.value_or(0));
}

std::optional<music::Key> DocumentWindow::selectedKey() const {
    return music::parseSongKey(text(ui->keyComboBox->currentData().toString()));
}

std::optional<int> DocumentWindow::selectedCapo() const {
    const int fret = ui->capoSpinBox->value();
    return fret == 0 ? std::nullopt : std::optional<int>(fret);
}

void DocumentWindow::updateChordDict() {
    const Document& doc = model_.document();
    chordDict.clear();
    chordDict.emplace_back("None", nullptr);
    for (const ChordPtr& chord : doc.chordList) {
        const QString name = qt(chord->name);
        auto same = std::find_if(chordDict.begin() + 1, chordDict.end(),
                                 [&name](const auto& entry) { return entry.first == name; });
        if (same != chordDict.end()) {
            same->second = chord;
        } else {
            chordDict.emplace_back(name, chord);
        }
    }
    ui->blockChordComboBox->clear();
    for (const auto& [name, chord] : chordDict) {
        ui->blockChordComboBox->addItem(name);
    }
}

void DocumentWindow::updateSectionDict() {
    const Document& doc = model_.document();
    sectionDict.clear();
    for (const Section& section : doc.sectionList) {
        const QString name = qt(section.name.value_or(""));
        if (std::find(sectionDict.begin(), sectionDict.end(), name) == sectionDict.end()) {
            sectionDict.push_back(name);
        }
    }
    // Clearing and refilling the picker makes its handler show the first section.
    ui->blockSectionComboBox->clear();
    for (const QString& name : sectionDict) {
        ui->blockSectionComboBox->addItem(name);
    }
}

std::optional<std::size_t> DocumentWindow::sectionIndex(const QString& name) const {
    const Document& doc = model_.document();
    const std::string wanted = text(name);
    for (std::size_t i = doc.sectionList.size(); i-- > 0;) {
        if (doc.sectionList[i].name.value_or("") == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

ChordPtr DocumentWindow::chordOfEntry(int entry) const {
    if (entry <= 0 || static_cast<std::size_t>(entry) >= chordDict.size()) {
        return nullptr;
    }
    return chordDict[static_cast<std::size_t>(entry)].second;
}

int DocumentWindow::entryOfChord(const QString& name) const {
    // By position from the second entry on: a chord named "None" is still a chord.
    for (std::size_t i = 1; i < chordDict.size(); ++i) {
        if (chordDict[i].first == name) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::vector<ChordPtr> DocumentWindow::readChordTable() const {
    const ChordTableView& table = *ui->chordTableView;
    const Document& doc = model_.document();
    // A voicing whose marks hold commas shows as text that no longer parses; when a chord of the
    // model shows exactly that text, its voicing is taken over unchanged.
    const auto voicing = [&doc](const std::string& name, const std::string& cell,
                                Instrument instrument) {
        try {
            return parseFingering(cell, instrument);
        } catch (const VoicingError&) {
            for (const ChordPtr& chord : doc.chordList) {
                const VoicingList* list = chord->voicings.find(instrument);
                if (chord->name == name && list != nullptr && joinVoicing(*list) == cell) {
                    return *list;
                }
            }
            throw;
        }
    };
    std::vector<ChordPtr> chords;
    for (int row = 0; row < table.rowCount(); ++row) {
        auto chord = std::make_shared<Chord>(parseName(text(table.cell(row, 0))));
        const std::string guitar = text(table.cell(row, 1));
        const std::string piano = text(table.cell(row, 2));
        if (!guitar.empty()) {
            chord->voicings.set(Instrument::Guitar,
                                voicing(chord->name, guitar, Instrument::Guitar));
        }
        if (!piano.empty()) {
            chord->voicings.set(Instrument::Piano, voicing(chord->name, piano, Instrument::Piano));
        }
        chords.push_back(std::move(chord));
    }
    return chords;
}

void DocumentWindow::updateChords(Document& doc) const {
    doc.chordList = readChordTable();
}

std::optional<std::size_t> DocumentWindow::matchSection(const QString& nameToMatch,
                                                        std::size_t occurrence) const {
    const Document& doc = model_.document();
    const std::string wanted = text(nameToMatch);
    for (std::size_t i = 0; i < doc.sectionList.size(); ++i) {
        if (doc.sectionList[i].name.value_or("") == wanted && occurrence-- == 0) {
            return i;
        }
    }
    return std::nullopt;
}

void DocumentWindow::updateSections(Document& doc) {
    const SectionTableView& table = *ui->sectionTableView;
    // The n-th row of a name stands for the n-th section of that name, so sections that share
    // a name keep their own blocks.
    std::map<QString, std::size_t> seen;
    std::vector<std::optional<std::size_t>> from;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString name = table.cell(row, 0);
        from.push_back(matchSection(name, seen[name]++));
    }
    std::vector<Section> sections;
    std::optional<std::size_t> current;
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from[row]) {
            sections.push_back(std::move(doc.sectionList[*from[row]]));
            if (currentSection == from[row]) {
                current = row;
            }
        } else {
            sections.emplace_back(std::vector<Block>{}, text(table.cell(static_cast<int>(row), 0)));
        }
    }
    doc.sectionList = std::move(sections);
    currentSection = current;
}

void DocumentWindow::updateBlocks(Document& doc, std::size_t section) const {
    const BlockTableView& table = *ui->blockTableView;
    std::vector<Block> blocks;
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::string lengthText = text(table.cell(row, 1));
        const std::optional<double> length = parseFiniteNumber(lengthText);
        if (!length) {
            throw Error("The block length " + lengthText + " is not a number.");
        }
        const QString chord = table.cell(row, 0);
        const QString notes = table.cell(row, 2);
        blocks.emplace_back(
            *length, chord.isEmpty() ? nullptr : chordOfEntry(entryOfChord(chord)),
            notes.isEmpty() ? std::nullopt : std::optional<std::string>(text(notes)));
        // The marks go with the block a row came from, wherever it was dragged.
        const std::vector<Block>& before = doc.sectionList.at(section).blockList;
        if (const std::optional<std::size_t> from = table.sourceRow(row);
            from && *from < before.size()) {
            blocks.back().marks = before[*from].marks;
        }
    }
    doc.sectionList.at(section).blockList = std::move(blocks);
}

void DocumentWindow::storeShownBlocks(Document& doc) const {
    if (currentSection && *currentSection < doc.sectionList.size()) {
        updateBlocks(doc, *currentSection);
    }
}

void DocumentWindow::updateDocument(Document& doc, Style& style) {
    // What can fail is read first, so that a failure leaves the model as it was.
    std::vector<ChordPtr> chords = readChordTable();

    doc.title = text(ui->titleLineEdit->text());
    doc.subtitle = optionalText(ui->subtitleLineEdit);
    doc.composer = optionalText(ui->composerLineEdit);
    doc.arranger = optionalText(ui->arrangerLineEdit);
    doc.tempo = optionalText(ui->tempoLineEdit);
    if (const int beats = ui->timeSignatureSpinBox->value(); beats != 0) {
        doc.timeSignature = beats;
    }
    doc.key = selectedKey();
    doc.capo = selectedCapo();
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected))) {
        style.pageSize = *size;
    }
    if (const double* unit = lookup(unitDict, text(unitSelected))) {
        style.unit = *unit;
    }

    QStringList refused;
    const auto readNumber = [&refused](const QLineEdit* field, const QString& what, double& value) {
        const QString entered = field->text();
        if (entered.isEmpty()) {
            return;
        }
        if (const std::optional<double> number = parseFiniteNumber(text(entered))) {
            value = *number;
        } else {
            refused << QString("%1: \u201C%2\u201D").arg(what, entered);
        }
    };
    readNumber(ui->leftMarginLineEdit, "Left margin", style.leftMargin);
    readNumber(ui->rightMarginLineEdit, "Right margin", style.rightMargin);
    readNumber(ui->topMarginLineEdit, "Top margin", style.topMargin);
    readNumber(ui->bottomMarginLineEdit, "Bottom margin", style.bottomMargin);
    if (const double spacing = ui->lineSpacingDoubleSpinBox->value(); spacing != 0) {
        style.lineSpacing = spacing;
    }

    const QString beatText = ui->beatWidthLineEdit->text();
    if (!beatText.isEmpty()) {
        const std::optional<double> beat = parseFiniteNumber(text(beatText));
        if (!beat || *beat <= 0) {
            refused << QString("Beat width: \u201C%1\u201D (a number above zero)").arg(beatText);
        } else {
            if (const QString tooWide =
                    qt(quillbar::beatWidthOutOfRange(style, widestBar(doc), *beat));
                !tooWide.isEmpty()) {
                QMessageBox::warning(this, "Out of range", tooWide);
            } else {
                style.unitWidth = *beat;
            }
        }
    }
    if (!refused.isEmpty()) {
        warn("Not a number",
             "These page settings are not numbers and keep their values:", refused.join("\n"));
    }

    doc.chordList = std::move(chords);
    updateSections(doc);
    storeShownBlocks(doc);
    style.font = style.useIncludedFont ? "FreeSans" : "HelveticaNeue";
}

void DocumentWindow::blockSectionClickedAction(const QString& sectionText) {
    guarded([&] {
        if (!sectionText.isEmpty()) {
            model_.apply("Move Block", [this](Document& doc, Style&) { storeShownBlocks(doc); });
        }
    });
}

void DocumentWindow::blockSectionChangedAction(int) {
    guarded([this] {
        // The rows shown belong to the section being left, dragged into a new order or not.
        model_.apply("Move Block", [this](Document& doc, Style&) { storeShownBlocks(doc); });
        const QString name = ui->blockSectionComboBox->currentText();
        if (name.isEmpty()) {
            currentSection.reset();
            return;
        }
        currentSection = sectionIndex(name);
        if (currentSection) {
            ui->blockTableView->populate(model_.document().sectionList[*currentSection].blockList);
        }
    });
}

}  // namespace quillbar

namespace quillbar {

using namespace window_support;

namespace {

// Steps of typing in one field merge; each field has its own key.
enum FieldKey : int {
    TitleKey = 1,
    SubtitleKey,
    ComposerKey,
    ArrangerKey,
    TempoKey,
    TimeSignatureKey,
    BeatWidthKey,
    LeftMarginKey,
    RightMarginKey,
    TopMarginKey,
    BottomMarginKey,
    LineSpacingKey,
};

const char* const invalidFieldStyle = "background-color: #ffd9d9;";

}  // namespace

void DocumentWindow::readForm() {
    model_.apply("Edit Form", [this](Document& doc, Style& style) { updateDocument(doc, style); });
}

void DocumentWindow::bindForm() {
    const auto songText = [this](QLineEdit* field, const QString& label, int key,
                                 std::optional<std::string> Document::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, field, label, key, member] {
            fieldEdit("Edit " + label, key,
                      [&](Document& doc, Style&) { doc.*member = optionalText(field); });
        });
    };
    connect(ui->titleLineEdit, &QLineEdit::textChanged, this, [this] {
        fieldEdit("Edit Title", TitleKey,
                  [this](Document& doc, Style&) { doc.title = text(ui->titleLineEdit->text()); });
    });
    songText(ui->subtitleLineEdit, "Subtitle", SubtitleKey, &Document::subtitle);
    songText(ui->composerLineEdit, "Composer", ComposerKey, &Document::composer);
    songText(ui->arrangerLineEdit, "Arranger", ArrangerKey, &Document::arranger);
    songText(ui->tempoLineEdit, "Tempo", TempoKey, &Document::tempo);
    connect(ui->timeSignatureSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int beats) {
                if (beats != 0) {
                    fieldEdit("Edit Time Signature", TimeSignatureKey,
                              [&](Document& doc, Style&) { doc.timeSignature = beats; });
                }
                checkBeatWidth();
            });
    // Each choice of key or capo is a step of its own.
    connect(ui->keyComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        fieldEdit("Edit Key", 0, [this](Document& doc, Style&) { doc.key = selectedKey(); });
    });
    connect(ui->capoSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        fieldEdit("Edit Capo", 0, [this](Document& doc, Style&) { doc.capo = selectedCapo(); });
    });
    connect(ui->lineSpacingDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this, [this](double spacing) {
                if (spacing != 0) {
                    fieldEdit("Edit Line Spacing", LineSpacingKey,
                              [&](Document&, Style& style) { style.lineSpacing = spacing; });
                }
            });

    const auto margin = [this](QLineEdit* field, const QString& label, int key,
                               double Style::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, field, label, key, member] {
            if (refilling_) {
                return;
            }
            const QString entered = field->text();
            const std::optional<double> number = parseFiniteNumber(text(entered));
            if (!entered.isEmpty() && !number) {
                markField(field,
                          QString("%1: \u201C%2\u201D is not a number.").arg(label, entered));
                revertField("Edit " + label, key, member);
                return;
            }
            markField(field, {});
            if (number) {
                fieldEdit("Edit " + label, key,
                          [&](Document&, Style& style) { style.*member = *number; });
            }
            checkBeatWidth();
        });
    };
    margin(ui->leftMarginLineEdit, "Left margin", LeftMarginKey, &Style::leftMargin);
    margin(ui->rightMarginLineEdit, "Right margin", RightMarginKey, &Style::rightMargin);
    margin(ui->topMarginLineEdit, "Top margin", TopMarginKey, &Style::topMargin);
    margin(ui->bottomMarginLineEdit, "Bottom margin", BottomMarginKey, &Style::bottomMargin);
    connect(ui->beatWidthLineEdit, &QLineEdit::textChanged, this, [this] {
        if (!refilling_) {
            checkBeatWidth();
        }
    });

    // Fields whose text becomes part of the document only through Add or Update are checked as
    // they are typed, and marked when they hold what Add would refuse.
    for (QLineEdit* field :
         {ui->guitarVoicingLineEdit, ui->pianoVoicingLineEdit, ui->blockLengthLineEdit}) {
        connect(field, &QLineEdit::textChanged, this, &DocumentWindow::checkItemFields);
    }

    // A field's typing is one step once the field is left or Enter is pressed.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        connect(field, &QLineEdit::editingFinished, &model_, &EditingModel::closeMerge);
    }
    for (QAbstractSpinBox* field : findChildren<QAbstractSpinBox*>()) {
        connect(field, &QAbstractSpinBox::editingFinished, &model_, &EditingModel::closeMerge);
    }
    // A dragged row is an edit of its own.
    connect(ui->chordTableView->model, &MItemModel::rowsDropped, this, [this] {
        editStep("Move Chord", [this](Document& doc, Style&) { updateChords(doc); });
        refillForm();
    });
    connect(ui->sectionTableView->model, &MItemModel::rowsDropped, this, [this] {
        editStep("Move Section", [this](Document& doc, Style&) { updateSections(doc); });
        refillForm();
    });
    connect(ui->blockTableView->model, &MItemModel::rowsDropped, this, [this] {
        editStep("Move Block", [this](Document& doc, Style&) { storeShownBlocks(doc); });
    });
}

void DocumentWindow::checkItemFields() {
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
    markField(ui->guitarVoicingLineEdit,
              voicingProblem(ui->guitarVoicingLineEdit, Instrument::Guitar));
    markField(ui->pianoVoicingLineEdit,
              voicingProblem(ui->pianoVoicingLineEdit, Instrument::Piano));
    const QString entered = ui->blockLengthLineEdit->text();
    const std::optional<double> length = parseFiniteNumber(text(entered));
    markField(ui->blockLengthLineEdit,
              entered.isEmpty() || (length && *length > 0 && *length <= maxBlockBeats)
                  ? QString()
                  : QString("The block length \u201C%1\u201D is not a number of beats above zero "
                            "and at most %2.")
                        .arg(entered)
                        .arg(maxBlockBeats));
}

void DocumentWindow::checkBeatWidth() {
    if (refilling_) {
        return;
    }
    QLineEdit* field = ui->beatWidthLineEdit;
    const QString entered = field->text();
    if (entered.isEmpty()) {
        markField(field, {});
        return;
    }
    const std::optional<double> beat = parseFiniteNumber(text(entered));
    if (!beat || *beat <= 0) {
        markField(field,
                  QString("Beat width: \u201C%1\u201D is not a number above zero.").arg(entered));
        revertField("Edit Beat Width", BeatWidthKey, &Style::unitWidth);
        return;
    }
    if (const QString tooWide = beatWidthOutOfRange(*beat); !tooWide.isEmpty()) {
        markField(field, tooWide);
        revertField("Edit Beat Width", BeatWidthKey, &Style::unitWidth);
        return;
    }
    markField(field, {});
    // Margins, time signature, page size and unit come here on each change to check the width
    // again: only a new width is an edit (each edit copies the document).
    if (*beat != model_.style().unitWidth) {
        fieldEdit("Edit Beat Width", BeatWidthKey,
                  [&](Document&, Style& style) { style.unitWidth = *beat; });
    }
}

QString DocumentWindow::beatWidthOutOfRange(double beat) const {
    // The beat width must leave room for two bars across the frame the renderer draws in.
    return qt(quillbar::beatWidthOutOfRange(model_.style(), widestBar(model_.document()), beat));
}

void DocumentWindow::revertField(const QString& name, int mergeKey, double Style::*member) {
    // A refused value leaves the setting as it was before the field was typed in, not at
    // whatever prefix of the text happened to be a number.
    if (const EditState* before = model_.openStepBefore(mergeKey)) {
        const double value = before->style.*member;
        fieldEdit(name, mergeKey, [&](Document&, Style& style) { style.*member = value; });
    }
}

void DocumentWindow::markField(QWidget* field, const QString& reason) {
    const bool wasMarked = invalidFields_.contains(field);
    if (reason.isEmpty()) {
        if (wasMarked) {
            invalidFields_.remove(field);
            field->setStyleSheet({});
            field->setToolTip({});
            if (statusBar()->currentMessage() == fieldMessage_) {
                statusBar()->clearMessage();
            }
        }
        return;
    }
    invalidFields_.insert(field);
    field->setStyleSheet(invalidFieldStyle);
    field->setToolTip(reason);
    fieldMessage_ = reason;
    statusBar()->showMessage(reason);
}

void DocumentWindow::refillForm() {
    const Document& doc = model_.document();
    const Style& style = model_.style();
    const std::optional<std::size_t> shown = currentSection;
    const std::optional<int> shownBlock = ui->blockTableView->selectedRow();
    const std::optional<int> shownSection = ui->sectionTableView->selectedRow();
    {
        const QScopedValueRollback<bool> hold(refilling_, true);
        UIInitDocument();
        const auto setCombo = [](QComboBox* combo, int index) {
            if (index >= 0) {
                combo->setCurrentIndex(index);
            }
        };
        for (std::size_t i = 0; i < pageSizeDict.size(); ++i) {
            if (pageSizeDict[i].second == style.pageSize) {
                setCombo(ui->pageSizeComboBox, static_cast<int>(i));
            }
        }
        for (std::size_t i = 0; i < unitDict.size(); ++i) {
            if (unitDict[i].second == style.unit) {
                setCombo(ui->documentUnitsComboBox, static_cast<int>(i));
            }
        }
        ui->lineSpacingDoubleSpinBox->setValue(style.lineSpacing);
        ui->leftMarginLineEdit->setText(qt(formatPlainNumber(style.leftMargin)));
        ui->rightMarginLineEdit->setText(qt(formatPlainNumber(style.rightMargin)));
        ui->topMarginLineEdit->setText(qt(formatPlainNumber(style.topMargin)));
        ui->bottomMarginLineEdit->setText(qt(formatPlainNumber(style.bottomMargin)));
        ui->beatWidthLineEdit->setText(qt(formatPlainNumber(style.unitWidth)));
        ui->includedFontCheckBox->setChecked(style.useIncludedFont);
        // The block table keeps showing the section it showed, when there still is one.
        if (shown && *shown < doc.sectionList.size()) {
            const int entry =
                ui->blockSectionComboBox->findText(qt(doc.sectionList[*shown].name.value_or("")));
            if (entry >= 0 && entry != ui->blockSectionComboBox->currentIndex()) {
                ui->blockSectionComboBox->setCurrentIndex(entry);
            }
        }
    }
    // The rows selected before stay selected, where they still are, so that the marks shown
    // follow an undo.
    if (shownBlock && currentSection == shown && *shownBlock < ui->blockTableView->rowCount()) {
        ui->blockTableView->selectRow(*shownBlock);
    }
    if (shownSection && *shownSection < ui->sectionTableView->rowCount()) {
        ui->sectionTableView->selectRow(*shownSection);
    }
    showMarks();
    showSectionTimeSignature();
    // The fields filled from the model hold good values again; the chord and block fields keep
    // what was typed in them, and their marks.
    for (QWidget* field : QList<QWidget*>(invalidFields_.values())) {
        markField(field, {});
    }
    checkItemFields();
    updateTitleBar();
}

}  // namespace quillbar

// The form of the song in the window: the marks of the block selected in the Blocks tab, and the
// own beats to the bar of the section selected in the Sections tab. Each change is one step of
// the model's history, made as the control changes.

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSpinBox>

#include "document/edits.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "music/form.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

namespace {

// Steps of typing in the ending field or stepping a spin box merge; the keys follow the form
// fields' own.
enum MarksKey : int { EndingKey = 101, RepeatEndKey, SectionBeatsKey };

const music::Jump jumpEntries[] = {
    music::Jump::None,           music::Jump::DalSegno, music::Jump::DalSegnoAlCoda,
    music::Jump::DalSegnoAlFine, music::Jump::DaCapo,   music::Jump::DaCapoAlCoda,
    music::Jump::DaCapoAlFine,
};

}  // namespace

void DocumentWindow::bindMarks() {
    for (const music::Jump jump : jumpEntries) {
        ui->blockJumpComboBox->addItem(
            jump == music::Jump::None ? QString("None") : qt(std::string(music::jumpText(jump))));
    }
    const auto flag = [this](QCheckBox* box, const QString& name, bool music::Marks::*member) {
        connect(box, &QCheckBox::toggled, this, [this, name, member](bool on) {
            editMarks("Set " + name, 0, [&](music::Marks& marks) { marks.*member = on; });
        });
    };
    flag(ui->blockRepeatStartCheckBox, "Repeat Start", &music::Marks::repeatStart);
    flag(ui->blockSegnoCheckBox, "Segno", &music::Marks::segno);
    flag(ui->blockCodaCheckBox, "Coda", &music::Marks::coda);
    flag(ui->blockToCodaCheckBox, "To Coda", &music::Marks::toCoda);
    flag(ui->blockFineCheckBox, "Fine", &music::Marks::fine);
    connect(ui->blockRepeatEndSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int times) {
                editMarks("Set Repeat End", RepeatEndKey,
                          [&](music::Marks& marks) { marks.repeatEnd = times < 2 ? 0 : times; });
            });
    connect(ui->blockJumpComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int entry) {
                if (entry >= 0 && entry < static_cast<int>(std::size(jumpEntries))) {
                    editMarks("Set Jump", 0,
                              [&](music::Marks& marks) { marks.jump = jumpEntries[entry]; });
                }
            });
    connect(ui->blockEndingLineEdit, &QLineEdit::textChanged, this, [this](const QString& entered) {
        if (refilling_) {
            return;
        }
        std::vector<int> numbers;
        if (!entered.trimmed().isEmpty()) {
            try {
                numbers = music::parseEnding(text(entered));
            } catch (const Error& error) {
                markField(ui->blockEndingLineEdit, QString::fromStdString(error.what()));
                return;
            }
        }
        markField(ui->blockEndingLineEdit, {});
        editMarks("Set Ending", EndingKey, [&](music::Marks& marks) { marks.ending = numbers; });
    });
    connect(ui->sectionTimeSignatureSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int beats) {
                const std::optional<int> row = ui->sectionTableView->selectedRow();
                if (refilling_ || !row) {
                    return;
                }
                fieldEdit("Set Section Time Signature", SectionBeatsKey,
                          [&](Document& doc, Style&) {
                              edits::setSectionTimeSignature(
                                  doc, static_cast<std::size_t>(*row),
                                  beats == 0 ? std::nullopt : std::optional<int>(beats));
                          });
            });
    connect(ui->blockTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DocumentWindow::showMarks);
    connect(ui->sectionTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DocumentWindow::showSectionTimeSignature);
    showMarks();
    showSectionTimeSignature();
}

std::optional<std::pair<std::size_t, std::size_t>> DocumentWindow::selectedBlock() const {
    const std::optional<int> row = ui->blockTableView->selectedRow();
    if (!currentSection || !row || *currentSection >= model_.document().sectionList.size() ||
        static_cast<std::size_t>(*row) >=
            model_.document().sectionList[*currentSection].blockList.size()) {
        return std::nullopt;
    }
    return std::pair(*currentSection, static_cast<std::size_t>(*row));
}

template <typename Change>
void DocumentWindow::editMarks(const QString& name, int mergeKey, Change&& change) {
    const auto at = selectedBlock();
    if (refilling_ || !at) {
        return;
    }
    music::Marks wanted = model_.document().sectionList[at->first].blockList[at->second].marks;
    change(wanted);
    fieldEdit(name, mergeKey,
              [&](Document& doc, Style&) { edits::setMarks(doc, at->first, at->second, wanted); });
    // A refused mark (a 65th jump) shows the marks the block has.
    if (model_.document().sectionList[at->first].blockList[at->second].marks != wanted) {
        showMarks();
    }
}

void DocumentWindow::showMarks() {
    const QScopedValueRollback<bool> hold(refilling_, true);
    const auto at = selectedBlock();
    ui->blockFormGroupBox->setEnabled(at.has_value());
    const music::Marks marks =
        at ? model_.document().sectionList[at->first].blockList[at->second].marks : music::Marks{};
    ui->blockRepeatStartCheckBox->setChecked(marks.repeatStart);
    ui->blockSegnoCheckBox->setChecked(marks.segno);
    ui->blockCodaCheckBox->setChecked(marks.coda);
    ui->blockToCodaCheckBox->setChecked(marks.toCoda);
    ui->blockFineCheckBox->setChecked(marks.fine);
    ui->blockRepeatEndSpinBox->setValue(marks.repeatEnd == 0 ? 1 : marks.repeatEnd);
    ui->blockEndingLineEdit->setText(qt(music::endingText(marks.ending)));
    markField(ui->blockEndingLineEdit, {});
    for (int i = 0; i < static_cast<int>(std::size(jumpEntries)); ++i) {
        if (jumpEntries[i] == marks.jump) {
            ui->blockJumpComboBox->setCurrentIndex(i);
        }
    }
}

void DocumentWindow::showSectionTimeSignature() {
    const QScopedValueRollback<bool> hold(refilling_, true);
    const std::optional<int> row = ui->sectionTableView->selectedRow();
    const Document& doc = model_.document();
    const bool shown = row && static_cast<std::size_t>(*row) < doc.sectionList.size();
    ui->sectionTimeSignatureSpinBox->setEnabled(shown);
    ui->sectionTimeSignatureSpinBox->setValue(
        shown ? doc.sectionList[static_cast<std::size_t>(*row)].timeSignature.value_or(0) : 0);
}

}  // namespace quillbar

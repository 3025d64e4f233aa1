#include "editor/block_marks.h"

#include <QScopedValueRollback>
#include <iterator>

#include "ui_mainwindow.h"

namespace quillbar {

namespace {

// Steps of typing in the ending field or stepping a spin box merge; the keys follow the form
// fields' own.
enum MarksKey : int { EndingKey = 101, RepeatEndKey };

const music::Jump jumpEntries[] = {
    music::Jump::None,           music::Jump::DalSegno, music::Jump::DalSegnoAlCoda,
    music::Jump::DalSegnoAlFine, music::Jump::DaCapo,   music::Jump::DaCapoAlCoda,
    music::Jump::DaCapoAlFine,
};

}  // namespace

BlockMarks::Widgets BlockMarks::of(Ui::MainWindow& form) {
    return {form.blockFormGroupBox,     form.blockRepeatStartCheckBox, form.blockSegnoCheckBox,
            form.blockCodaCheckBox,     form.blockToCodaCheckBox,      form.blockFineCheckBox,
            form.blockRepeatEndSpinBox, form.blockJumpComboBox,        form.blockEndingLineEdit};
}

BlockMarks::BlockMarks(const Widgets& widgets, Selected selected, EditingModel& model,
                       QStatusBar& status, FieldMarks& marks, QObject* parent)
    : Room(model, status, widgets.group, parent),
      ui_(widgets),
      selected_(std::move(selected)),
      fieldMarks_(marks) {
    {
        const QScopedValueRollback<bool> hold(filling_, true);
        for (const music::Jump jump : jumpEntries) {
            ui_.jump->addItem(jump == music::Jump::None ? QString("None")
                                                        : qt(std::string(music::jumpText(jump))));
        }
    }
    const auto flag = [this](QCheckBox* box, const QString& name, bool music::Marks::*member) {
        connect(box, &QCheckBox::toggled, this, [this, name, member](bool on) {
            editMarks("Set " + name, 0, [&](music::Marks& marks) { marks.*member = on; });
        });
    };
    flag(ui_.repeatStart, "Repeat Start", &music::Marks::repeatStart);
    flag(ui_.segno, "Segno", &music::Marks::segno);
    flag(ui_.coda, "Coda", &music::Marks::coda);
    flag(ui_.toCoda, "To Coda", &music::Marks::toCoda);
    flag(ui_.fine, "Fine", &music::Marks::fine);
    connect(ui_.repeatEnd, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int times) {
        editMarks("Set Repeat End", RepeatEndKey,
                  [&](music::Marks& marks) { marks.repeatEnd = times < 2 ? 0 : times; });
    });
    connect(ui_.jump, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int entry) {
        if (entry >= 0 && entry < static_cast<int>(std::size(jumpEntries))) {
            editMarks("Set Jump", 0, [&](music::Marks& marks) { marks.jump = jumpEntries[entry]; });
        }
    });
    connect(ui_.ending, &QLineEdit::textChanged, this, &BlockMarks::endingTyped);
    show();
}

void BlockMarks::endingTyped(const QString& entered) {
    if (filling_) {
        return;
    }
    std::vector<int> numbers;
    if (!entered.trimmed().isEmpty()) {
        try {
            numbers = music::parseEnding(text(entered));
        } catch (const Error& error) {
            fieldMarks_.mark(ui_.ending, QString::fromStdString(error.what()));
            return;
        }
    }
    fieldMarks_.mark(ui_.ending, {});
    editMarks("Set Ending", EndingKey, [&](music::Marks& marks) { marks.ending = numbers; });
}

template <typename Change>
void BlockMarks::editMarks(const QString& name, int mergeKey, Change&& change) {
    const auto at = selected_();
    if (filling_ || !at) {
        return;
    }
    music::Marks wanted = document().sectionList[at->first].blockList[at->second].marks;
    change(wanted);
    fieldEdit(name, mergeKey,
              [&](Document& doc, Style&) { edits::setMarks(doc, at->first, at->second, wanted); });
    // A refused mark (a 65th jump) shows the marks the block has.
    if (document().sectionList[at->first].blockList[at->second].marks != wanted) {
        show();
    }
}

void BlockMarks::show() {
    const QScopedValueRollback<bool> hold(filling_, true);
    const auto at = selected_();
    ui_.group->setEnabled(at.has_value());
    const music::Marks marks =
        at ? document().sectionList[at->first].blockList[at->second].marks : music::Marks{};
    ui_.repeatStart->setChecked(marks.repeatStart);
    ui_.segno->setChecked(marks.segno);
    ui_.coda->setChecked(marks.coda);
    ui_.toCoda->setChecked(marks.toCoda);
    ui_.fine->setChecked(marks.fine);
    ui_.repeatEnd->setValue(marks.repeatEnd == 0 ? 1 : marks.repeatEnd);
    ui_.ending->setText(qt(music::endingText(marks.ending)));
    fieldMarks_.mark(ui_.ending, {});
    for (int i = 0; i < static_cast<int>(std::size(jumpEntries)); ++i) {
        if (jumpEntries[i] == marks.jump) {
            ui_.jump->setCurrentIndex(i);
        }
    }
}

}  // namespace quillbar

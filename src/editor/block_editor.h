#pragma once

// The Blocks tab: the section picker, the block table of the section it shows, the chord picker
// and the fields that add, update and remove a block, and the selected block's marks. The section
// picker lists each name once, in the order of first appearance, and shows the last section of the
// name picked; the chord picker lists "None" (no chord) and each chord name once.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <vector>

#include "editor/block_marks.h"
#include "editor/combo_box.h"
#include "editor/room.h"
#include "editor/tables.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class BlockEditor : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        MComboBox* sectionPicker;
        BlockTableView* table;
        QComboBox* chordPicker;
        QLineEdit* length;
        QLineEdit* notes;
        QPushButton* add;
        QPushButton* update;
        QPushButton* remove;
        BlockMarks::Widgets marks;
    };
    static Widgets of(Ui::MainWindow& form);

    BlockEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status, FieldMarks& marks,
                QObject* parent = nullptr);

    // The section the block table shows, as its place in the section list.
    std::optional<std::size_t> shownSection() const { return rows_->section(); }

    // Shows the model anew: both pickers refilled, the section shown before shown again when there
    // still is one, with the block row selected before.
    void show();
    // The chord list changed: the chord picker lists its names again (and starts at "None").
    void refreshChords();
    // Sections were added, renamed or removed: the section picker lists them again and shows the
    // first.
    void refreshSections();
    // Shows the section of that name, as picking it in the section picker does.
    void showSection(const QString& name);
    // The section at `from` was moved to `to`: the one shown stays shown.
    void followSectionMove(int from, int to);
    // Marks the length field when it holds what Add would refuse.
    void checkFields();

  private:
    void sectionPicked();
    void rowClicked(const QModelIndex& index);
    void addBlock();
    void updateBlock();
    void removeBlock();
    void clearFields();
    // Refills the section picker, then shows `section` again (and the block row `block` in it).
    void showAgain(std::optional<std::size_t> section, std::optional<int> block);
    std::optional<std::size_t> sectionIndex(const QString& name) const;
    // The chord an entry of the chord picker stands for: none for "None", else the last chord of
    // that name.
    ChordPtr chordOfEntry(int entry) const;
    int entryOfChord(const QString& name) const;
    // The block the fields describe; throws the error of a refused length.
    Block blockFromFields() const;
    std::optional<std::pair<std::size_t, std::size_t>> selectedBlock() const;

    Widgets ui_;
    FieldMarks& fieldMarks_;
    BlockTableModel* rows_;
    BlockMarks* marks_;
    std::vector<QString> chordEntries_;  // "None", then each name once
};

}  // namespace quillbar

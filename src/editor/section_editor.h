#pragma once

// The Sections tab: the section table, the name field that adds, renames and removes a section,
// and the selected section's own beats to the bar. A click on a row copies its name into the field
// and shows that section in the Blocks tab.

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "editor/room.h"
#include "editor/tables.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class SectionEditor : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        SectionTableView* table;
        QLineEdit* name;
        QSpinBox* timeSignature;  // 0: as the song
        QPushButton* add;
        QPushButton* update;
        QPushButton* remove;
    };
    static Widgets of(Ui::MainWindow& form);

    SectionEditor(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                  QObject* parent = nullptr);

    // Shows the model's sections anew, selecting the row selected before where it still is.
    void show();

  signals:
    // A row was clicked: the Blocks tab shows the section of that name.
    void sectionPicked(const QString& name);
    // Sections were added, renamed or removed: the section picker starts again from the first.
    void sectionsChanged();
    // The section at `from` was dragged to the place `to`.
    void sectionMoved(int from, int to);

  private:
    void rowClicked(const QModelIndex& index);
    void addSection();
    void renameSection();
    void removeSection();
    void showTimeSignature();
    void listChanged();

    Widgets ui_;
    SectionTableModel* rows_;
};

}  // namespace quillbar

#pragma once

// The marks of the block selected in the Blocks tab: repeat start and end, ending, segno, coda,
// to coda, fine and the jump. Each change is one step of the model's history, made as the control
// changes; without a selected block the controls are off.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>
#include <optional>
#include <utility>

#include "editor/room.h"
#include "music/form.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class BlockMarks : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        QGroupBox* group;
        QCheckBox* repeatStart;
        QCheckBox* segno;
        QCheckBox* coda;
        QCheckBox* toCoda;
        QCheckBox* fine;
        QSpinBox* repeatEnd;  // 1: none
        QComboBox* jump;
        QLineEdit* ending;
    };
    static Widgets of(Ui::MainWindow& form);

    // The selected block as (section, block) places, when there is one.
    using Selected = std::function<std::optional<std::pair<std::size_t, std::size_t>>()>;

    BlockMarks(const Widgets& widgets, Selected selected, EditingModel& model, QStatusBar& status,
               FieldMarks& marks, QObject* parent = nullptr);

    // Shows the marks of the selected block.
    void show();

  private:
    template <typename Change>
    void editMarks(const QString& name, int mergeKey, Change&& change);
    void endingTyped(const QString& entered);

    Widgets ui_;
    Selected selected_;
    FieldMarks& fieldMarks_;
};

}  // namespace quillbar

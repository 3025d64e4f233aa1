#pragma once

// The Page tab: page size, unit, margins, line spacing, beat width, the included font and how the
// guitar chart is drawn (chord boxes or tablature lines). Each
// choice is a live edit of the style; a margin or beat width that is not a number, or a beat width
// that leaves no room for two bars across the frame, is marked in its field and changes nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "editor/room.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class PageSettings : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        QComboBox* pageSize;
        QComboBox* unit;
        QLineEdit* leftMargin;
        QLineEdit* rightMargin;
        QLineEdit* topMargin;
        QLineEdit* bottomMargin;
        QDoubleSpinBox* lineSpacing;
        QLineEdit* beatWidth;
        QWidget* font;  // disabled: the included font or the system's
        QCheckBox* includedFont;
        QComboBox* guitarChart;
    };
    static Widgets of(Ui::MainWindow& form);

    // Fills the pickers and fields from the model's style.
    PageSettings(const Widgets& widgets, EditingModel& model, QStatusBar& status, FieldMarks& marks,
                 QObject* parent = nullptr);

    // The names last chosen in the pickers.
    const QString& selectedPageSize() const { return pageSizeSelected_; }
    const QString& selectedUnit() const { return unitSelected_; }

    // Shows the style's values.
    void show();
    // Reads the fields into `style` for `doc`, saying in a box what cannot be taken: text that is
    // not a number ("Not a number"), a beat width too wide for two bars ("Out of range").
    void read(const Document& doc, Style& style) const;
    // Checks the beat width against the page, the margins and the beats to the bar, marking the
    // field when it does not fit; a new width that fits is a step.
    void checkBeatWidth();

  private:
    void pickPageSize(int index);
    void pickUnit(int index);
    void bindMargin(QLineEdit* field, const QString& label, int key, double Style::*member);
    // Puts the setting back to what it was before the field was typed in.
    void revert(const QString& name, int mergeKey, double Style::*member);

    Widgets ui_;
    FieldMarks& marks_;
    QString pageSizeSelected_;
    QString unitSelected_;
};

}  // namespace quillbar

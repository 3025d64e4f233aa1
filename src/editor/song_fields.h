#pragma once

// The Song tab: title, subtitle, composer, arranger, tempo, beats to the bar, key and capo. Each
// field is a live edit of the document: typing in one field is one step of the history once the
// field is left, each choice of key or capo a step of its own.

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>

#include "editor/room.h"
#include "music/key.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class SongFields : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        QLineEdit* title;
        QLineEdit* subtitle;
        QLineEdit* composer;
        QLineEdit* arranger;
        QLineEdit* tempo;
        QSpinBox* timeSignature;
        QComboBox* key;  // "none" and the 30 keys
        QSpinBox* capo;  // 0 stands for no capo
    };
    static Widgets of(Ui::MainWindow& form);

    SongFields(const Widgets& widgets, EditingModel& model, QStatusBar& status,
               QObject* parent = nullptr);

    // Shows the document's values.
    void show();
    // Reads the fields into `doc`: empty texts but the title are absent, a time signature of 0
    // keeps the document's.
    void read(Document& doc) const;

  signals:
    // The beats to the bar changed: the beat width may no longer fit.
    void beatsChanged();

  private:
    void fillKeyPicker();
    std::optional<music::Key> selectedKey() const;
    std::optional<int> selectedCapo() const;

    Widgets ui_;
};

}  // namespace quillbar

#pragma once

// Asks how to move the song to another key: by semitones or to a key of the song's mode, with the
// song's key as found in the document (or named otherwise) and the spelling of the keys that have
// two equally plain names. The window applies the answer.

#include <QDialog>
#include <optional>

#include "document/document.h"
#include "music/transpose.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace quillbar {

class TransposeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TransposeDialog(const Document& document, QWidget* parent = nullptr);

    // What the dialog asks for as it stands.
    music::TransposeRequest request() const;

    QRadioButton* bySemitonesButton;
    QSpinBox* semitonesSpinBox;
    QRadioButton* toKeyButton;
    QComboBox* keyComboBox;
    QComboBox* songKeyComboBox;  // the song's key: the one found first, or another of its mode
    QComboBox* spellingComboBox;
    QLabel* resultLabel;  // "G to A"
    QDialogButtonBox* buttons;

  private:
    void fillKeys();
    void showResult();

    // The key the song is in: the one it states, else the one its chords suggest.
    std::optional<music::Key> songKey_;
};

}  // namespace quillbar

#pragma once

// The window's modal dialogs and message boxes. Each message box configures itself in its
// constructor; the caller shows it with exec().

#include <QDialog>
#include <QMessageBox>
#include <optional>

namespace Ui {
class GuitarDialog;
class AboutDialog;
}  // namespace Ui

namespace quillbar {

// Builds a guitar voicing from one field a string.
class GuitarDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GuitarDialog(QWidget* parent = nullptr);
    ~GuitarDialog() override;
    // Runs the dialog; the six fields joined by commas, low E first, or nothing when cancelled.
    std::optional<QString> getVoicing();

    Ui::GuitarDialog* dialog;
};

// Shows the icon, the version, the licence and where the source code is. Creating it shows it,
// modally.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    Ui::AboutDialog* dialog;
};

class UnsavedMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    UnsavedMessageBox();
};

class UnreadableMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    UnreadableMessageBox();
    // Names the file and says why it cannot be opened, before the usual advice.
    UnreadableMessageBox(const QString& fileName, const QString& reason);
};

class ChordNameWarningMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    ChordNameWarningMessageBox();
};

class SectionNameWarningMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    SectionNameWarningMessageBox();
};

class VoicingWarningMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    VoicingWarningMessageBox();
};

class LengthWarningMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    LengthWarningMessageBox();
};

}  // namespace quillbar

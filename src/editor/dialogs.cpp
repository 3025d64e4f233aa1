#include "editor/dialogs.h"

#include <QPixmap>

#include "common/version.h"
#include "editor/application.h"
#include "ui_aboutdialog.h"
#include "ui_guitardialog.h"

namespace quillbar {

namespace {

void configure(QMessageBox& box, QMessageBox::Icon icon, const char* title, const char* text,
               const char* informative) {
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(informative);
}

void configureWarning(QMessageBox& box, const char* title, const char* text,
                      const char* informative) {
    configure(box, QMessageBox::Warning, title, text, informative);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
}

}  // namespace

GuitarDialog::GuitarDialog(QWidget* parent) : QDialog(parent), dialog(new Ui::GuitarDialog) {
    dialog->setupUi(this);
}

GuitarDialog::~GuitarDialog() {
    delete dialog;
}

std::optional<QString> GuitarDialog::getVoicing() {
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return QStringList{dialog->ELineEdit->text(), dialog->ALineEdit->text(),
                       dialog->DLineEdit->text(), dialog->GLineEdit->text(),
                       dialog->BLineEdit->text(), dialog->eLineEdit->text()}
        .join(",");
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), dialog(new Ui::AboutDialog) {
    dialog->setupUi(this);
    const QPixmap icon(gui::scriptDir() + "/ui/icon.png");
    if (!icon.isNull()) {
        dialog->iconLabel->setPixmap(icon.scaled(dialog->iconLabel->width(),
                                                 dialog->iconLabel->height(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
    }
    dialog->versionLabel->setText(QString("Version ") + version);
    // The project has no public address yet: the source is the archive given out with the package
    // (scripts/package makes both).
    dialog->sourceLabel->setText(
        QString("The source code of this version is the archive quillbar-%1.tar.xz, given out with "
                "its package; the file LICENSE in it holds the licence in full.")
            .arg(version));
    exec();
}

AboutDialog::~AboutDialog() {
    delete dialog;
}

UnsavedMessageBox::UnsavedMessageBox() {
    configure(*this, Question, "Unsaved changes", "The document has been modified.",
              "Do you want to save your changes?");
    setStandardButtons(Save | Discard | Cancel);
    setDefaultButton(Save);
}

UnreadableMessageBox::UnreadableMessageBox() {
    configureWarning(*this, "File cannot be opened", "The file you have selected cannot be opened.",
                     "Please make sure it is in the right format.");
}

UnreadableMessageBox::UnreadableMessageBox(const QString& fileName, const QString& reason)
    : UnreadableMessageBox() {
    setText(QString("The file %1 cannot be opened.").arg(fileName));
    setInformativeText(reason +
                       "\n\nPlease make sure it is a Quillbar document (.qbml), a macro file "
                       "(.qbma) or a ChordPro file (.cho).");
}

ChordNameWarningMessageBox::ChordNameWarningMessageBox() {
    configureWarning(*this, "Unnamed chord", "Chords must have a name.",
                     "Please give your chord a name and try again.");
}

SectionNameWarningMessageBox::SectionNameWarningMessageBox() {
    configureWarning(*this, "Unnamed section", "Sections must have a unique name.",
                     "Please give your section a unique name and try again.");
}

VoicingWarningMessageBox::VoicingWarningMessageBox() {
    configureWarning(*this, "Malformed voicing",
                     "The voicing you entered was not understood and has not been applied.",
                     "Please try re-entering it in the correct format.");
}

LengthWarningMessageBox::LengthWarningMessageBox() {
    configureWarning(*this, "Block without valid length", "Blocks must have a whole number length.",
                     "Please enter a valid length for your block and try again.");
}

}  // namespace quillbar

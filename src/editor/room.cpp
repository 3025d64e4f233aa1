#include "editor/room.h"

#include <QMessageBox>

namespace quillbar {

namespace {

const char* const invalidFieldStyle = "background-color: #ffd9d9;";

}  // namespace

void warn(QWidget* over, const QString& title, const QString& text, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, over);
    box.setDefaultButton(QMessageBox::Ok);
    if (!reason.isEmpty()) {
        box.setInformativeText(reason);
    }
    box.exec();
}

void inform(QWidget* over, const QString& title, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, over);
    box.setDefaultButton(QMessageBox::Ok);
    box.setInformativeText(details);
    box.exec();
}

void FieldMarks::mark(QWidget* field, const QString& reason) {
    if (reason.isEmpty()) {
        if (marked_.remove(field)) {
            field->setStyleSheet({});
            field->setToolTip({});
            if (status_.currentMessage() == message_) {
                status_.clearMessage();
            }
        }
        return;
    }
    marked_.insert(field);
    field->setStyleSheet(invalidFieldStyle);
    field->setToolTip(reason);
    message_ = reason;
    status_.showMessage(reason);
}

void FieldMarks::clear() {
    for (QWidget* field : QList<QWidget*>(marked_.values())) {
        mark(field, {});
    }
}

}  // namespace quillbar

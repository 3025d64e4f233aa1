#include "editor/gui_support.h"

#include <gtest/gtest.h>

#include "editor/application.h"

namespace quillbar::test {

Modals::Modals() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

Modals::~Modals() {
    timer_.stop();
}

void Modals::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_.data() || !modal->isVisible()) {
        return;
    }
    last_ = modal;
    SeenBox box{modal->windowTitle(), {}, {}};
    if (auto* message = qobject_cast<QMessageBox*>(modal)) {
        box.text = message->text();
        box.informativeText = message->informativeText();
    }
    seen_.push_back(box);
    if (answers_.empty()) {
        ++unexpected_;
        ADD_FAILURE() << "unexpected dialog: " << box.title.toStdString() << ": "
                      << box.text.toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
        return;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(modal);
}

std::vector<QString> Modals::titles() const {
    std::vector<QString> titles;
    for (const SeenBox& box : seen_) {
        titles.push_back(box.title);
    }
    return titles;
}

void Modals::press(QMessageBox::StandardButton button) {
    expect([button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << modal->windowTitle().toStdString();
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    });
}

Modals::Answer answerFileDialog(const QString& path, std::function<void(QFileDialog&)> look) {
    return [path, look = std::move(look)](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
        if (look) {
            look(*dialog);
        }
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

void Modals::chooseFile(const QString& path) {
    expect(answerFileDialog(path));
}

void Modals::cancelDialog() {
    expect([](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
}

std::unique_ptr<DocumentWindow> makeWindow(std::optional<QString> file) {
    auto window = std::make_unique<DocumentWindow>(Document{}, Style{}, file);
    window->setFileDialogOptions(QFileDialog::DontUseNativeDialog);
    return window;
}

void resetSettings() {
    gui::settings().clear();
    gui::settings().sync();
}

QString examplePath(const char* name) {
    return QString(QUILLBAR_SOURCE_DIR) + "/examples/" + name;
}

}  // namespace quillbar::test

#pragma once

// Driving the real window in tests: modal dialogs and message boxes are answered as a user
// would, by a timer that finds the active modal widget and acts on it.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "editor/document_window.h"
#include "ui_mainwindow.h"

namespace quillbar::test {

struct SeenBox {
    QString title;
    QString text;
    QString informativeText;
};

class Modals : public QObject {
  public:
    using Answer = std::function<void(QWidget*)>;

    Modals();
    ~Modals() override;

    // Answers, in order, the next modal widgets that open.
    void expect(Answer answer) { answers_.push_back(std::move(answer)); }
    // Common answers.
    void press(QMessageBox::StandardButton button);
    void chooseFile(const QString& path);
    void cancelDialog();

    const std::vector<SeenBox>& seen() const { return seen_; }
    std::vector<QString> titles() const;
    bool allAnswered() const { return answers_.empty(); }
    int unexpected() const { return unexpected_; }
    void clear() { seen_.clear(); }

  private:
    void poll();

    QTimer timer_;
    std::deque<Answer> answers_;
    std::vector<SeenBox> seen_;
    QPointer<QWidget> last_;
    int unexpected_ = 0;
};

// Answers a file dialog with `path` (overwriting without asking), after `look` has seen it: to
// note where it started or its file types, or to pick one of them.
Modals::Answer answerFileDialog(const QString& path,
                                std::function<void(QFileDialog&)> look = nullptr);

// The window as start-up makes it, with Qt's own file dialogs.
std::unique_ptr<DocumentWindow> makeWindow(std::optional<QString> file = std::nullopt);

// Settings start empty for each test.
void resetSettings();

QString examplePath(const char* name);

}  // namespace quillbar::test

#pragma once

// A user at the window: typing into fields, clicking buttons, rows and tabs, answering boxes.

#include <QTabBar>
#include <QTest>

#include "editor/gui_support.h"
#include "support/temp_dir.h"

namespace quillbar::test {

class Driver {
  public:
    explicit Driver(std::optional<QString> file = std::nullopt) : window_(makeWindow(file)) {
        window_->resize(1200, 800);
        window_->show();
        QApplication::processEvents();
    }

    DocumentWindow& window() { return *window_; }
    Ui::MainWindow& form() { return window_->form(); }
    Modals& modals() { return modals_; }
    const Document& doc() { return window_->model().document(); }

    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void trigger(QAction* action) { action->trigger(); }
    void showTab(int index) { form().tabWidget->setCurrentIndex(index); }
    void clickTab(int index) {
        QTabBar* bar = form().tabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void clickRow(QTableView* table, int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Opens the section picker's list and picks an entry, as with the mouse.
    void pickSection(const QString& name) {
        MComboBox* picker = form().blockSectionComboBox;
        picker->showPopup();
        picker->hidePopup();
        picker->setCurrentIndex(picker->findText(name));
    }

    enum Tab { Song = 0, Chords = 1, Sections = 2, Blocks = 3, Page = 4 };

  private:
    Modals modals_;
    std::unique_ptr<DocumentWindow> window_;
};

inline QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace quillbar::test

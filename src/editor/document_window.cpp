#include "editor/document_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShowEvent>
#include <QStatusBar>
#include <map>
#include <utility>

#include "common/error.h"
#include "common/text.h"
#include "common/version.h"
#include "document/parsers.h"
#include "document/song_music.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/transport_bar.h"
#include "editor/transpose_dialog.h"
#include "editor/window_support.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

DocumentWindow::DocumentWindow(Document d, Style s, std::optional<QString> filename,
                               QWidget* parent)
    : QMainWindow(parent),
      model_(std::move(d), std::move(s)),
      ui(std::make_unique<Ui::MainWindow>()),
      renderer(std::make_unique<Renderer>(model_.document(), model_.style(), model_.chartView())),
      recentFiles(gui::settings()) {
    {
        // Filling the form from the model is no edit.
        const QScopedValueRollback<bool> hold(refilling_, true);
        // The form installs its central widget and menu bar on this window.
        UIFileLoader();
        UIInitStyle();
        updateChordDict();
        updateSectionDict();
        currentSection.reset();
    }
    setWindowTitle(appName);
    // Made now, so that its first message does not shift the form.
    statusBar();
    bindForm();
    bindMarks();
    bindChordNames();
    bindModel();
    bindIRealActions();
    restoreWindowState();
    if (const QStringList gone = recentFiles.dropMissing(); !gone.isEmpty()) {
        statusBar()->showMessage(
            QString("Taken off the recent documents, as they no longer exist: %1")
                .arg(gone.join(", ")),
            10000);
    }
    updateRecentMenu();
    // The path is recorded by a successful read only, as for Open.
    if (filename) {
        openOrReport(*filename);
    }
}

DocumentWindow::~DocumentWindow() {
    // Nothing reaches the window while it is taken apart: the model's history is cleared and
    // the widgets lose their focus after the window's own members are gone.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The sound stops first.
    delete transport_;
    transport_ = nullptr;
    model_.disconnect(this);
    model_.undoStack().disconnect(this);
}

void DocumentWindow::bindModel() {
    QUndoStack& stack = model_.undoStack();
    connect(&model_, &EditingModel::restored, this, &DocumentWindow::refillForm);
    bindPreview();
    bindTransport();
    connect(&stack, &QUndoStack::indexChanged, this, &DocumentWindow::updateUndoActions);
    connect(&stack, &QUndoStack::indexChanged, this, &DocumentWindow::followSuggestion);
    connect(qApp, &QApplication::focusChanged, this, &DocumentWindow::updateUndoActions);
    connect(ui->menuEdit, &QMenu::aboutToShow, this, &DocumentWindow::updateUndoActions);
    updateUndoActions();
    // The window's shortcuts win over the keys a text field or spin box would take for itself.
    qApp->installEventFilter(this);
}

void DocumentWindow::updateUndoActions() {
    const QUndoStack& stack = model_.undoStack();
    const auto name = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + " " + step;
    };
    // What Undo and Redo will do: the focused field's own typing first.
    const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    ui->actionUndo->setText(name("&Undo", field != nullptr && field->isUndoAvailable() ? "Typing"
                                          : stack.canUndo() ? stack.undoText()
                                                            : QString()));
    ui->actionRedo->setText(name("&Redo", field != nullptr && field->isRedoAvailable() ? "Typing"
                                          : stack.canRedo() ? stack.redoText()
                                                            : QString()));
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
        QList<QAction*> actions = {
            ui->actionNew,       ui->actionOpen,           ui->actionSave,    ui->actionSave_as,
            ui->actionSave_PDF,  ui->actionPrint,          ui->actionClose,   ui->actionUndo,
            ui->actionRedo,      ui->actionZoomIn,         ui->actionZoomOut, ui->actionFitWidth,
            ui->actionTranspose, ui->actionPasteIRealLink,
        };
        for (QAction* action : actions) {
            for (const QKeySequence& shortcut : action->shortcuts()) {
                if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                    // Left unaccepted, the key goes on to the shortcut.
                    event->ignore();
                    return true;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void DocumentWindow::restoreWindowState() {
    QSettings& settings = gui::settings();
    const QByteArray geometry = settings.value("windowGeometry").toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        resize(1200, 800);
    }
    const QByteArray splitter = settings.value("splitterState").toByteArray();
    if (splitter.isEmpty() || !ui->splitter->restoreState(splitter)) {
        // The chart gets the larger part: the form needs less than half of a wide window.
        const int total = std::max(width(), 2);
        ui->splitter->setSizes({total * 2 / 5, total - total * 2 / 5});
    }
}

void DocumentWindow::saveWindowState() {
    QSettings& settings = gui::settings();
    settings.setValue("windowGeometry", saveGeometry());
    settings.setValue("splitterState", ui->splitter->saveState());
}

// ---- Form loading and the handlers of the window itself ----------------------------------------

void DocumentWindow::UIFileLoader() {
    ui->setupUi(this);
    fillKeyPicker();
    // Tab pages not shown yet would report the minimum width of unpolished widgets, and the
    // splitter would then squeeze the form below what their labels and buttons need.
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        QWidget* page = ui->tabWidget->widget(i);
        for (QWidget* child : page->findChildren<QWidget*>()) {
            child->ensurePolished();
        }
        for (QLayout* layout : page->findChildren<QLayout*>()) {
            layout->invalidate();
        }
    }
    const std::pair<QAction*, void (DocumentWindow::*)()> actions[] = {
        {ui->actionNew, &DocumentWindow::menuFileNewAction},
        {ui->actionOpen, &DocumentWindow::menuFileOpenAction},
        {ui->actionSave, &DocumentWindow::menuFileSaveAction},
        {ui->actionSave_as, &DocumentWindow::menuFileSaveAsAction},
        {ui->actionSave_PDF, &DocumentWindow::menuFileSavePDFAction},
        {ui->actionExportPNG, &DocumentWindow::menuFileExportPNGAction},
        {ui->actionExportSVG, &DocumentWindow::menuFileExportSVGAction},
        {ui->actionExportChordPro, &DocumentWindow::menuFileExportChordProAction},
        {ui->actionPrint, &DocumentWindow::menuFilePrintAction},
        {ui->actionClose, &DocumentWindow::menuFileCloseAction},
        {ui->actionAbout, &DocumentWindow::menuFileAboutAction},
        {ui->actionUndo, &DocumentWindow::menuEditUndoAction},
        {ui->actionRedo, &DocumentWindow::menuEditRedoAction},
        {ui->actionCut, &DocumentWindow::menuEditCutAction},
        {ui->actionCopy, &DocumentWindow::menuEditCopyAction},
        {ui->actionPaste, &DocumentWindow::menuEditPasteAction},
        {ui->actionTranspose, &DocumentWindow::menuEditTransposeAction},
    };
    for (const auto& [action, handler] : actions) {
        connect(action, &QAction::triggered, this, handler);
    }
    ui->actionNew->setShortcut(QKeySequence::New);
    ui->actionOpen->setShortcut(QKeySequence::Open);
    ui->actionSave->setShortcut(QKeySequence::Save);
    // Some platforms give Save As no key of their own.
    ui->actionSave_as->setShortcuts(QKeySequence::keyBindings(QKeySequence::SaveAs).isEmpty()
                                        ? QList<QKeySequence>{QKeySequence("Ctrl+Shift+S")}
                                        : QKeySequence::keyBindings(QKeySequence::SaveAs));
    ui->actionSave_PDF->setShortcut(QKeySequence("Ctrl+E"));
    ui->actionPrint->setShortcut(QKeySequence::Print);
    ui->actionClose->setShortcut(QKeySequence::Close);
    ui->actionUndo->setShortcut(QKeySequence::Undo);
    ui->actionRedo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    ui->actionZoomIn->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    ui->actionZoomOut->setShortcut(QKeySequence("Ctrl+-"));
    ui->actionFitWidth->setShortcut(QKeySequence("Ctrl+0"));
    connect(ui->actionZoomIn, &QAction::triggered, ui->pdfArea, &PDFViewer::zoomIn);
    connect(ui->actionZoomOut, &QAction::triggered, ui->pdfArea, &PDFViewer::zoomOut);
    connect(ui->actionFitWidth, &QAction::triggered, ui->pdfArea, &PDFViewer::fitWidth);
    ui->actionCut->setShortcut(QKeySequence::Cut);
    ui->actionCopy->setShortcut(QKeySequence::Copy);
    ui->actionPaste->setShortcut(QKeySequence::Paste);
    ui->actionTranspose->setShortcut(QKeySequence("Ctrl+T"));

    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->pageSizeComboBox, indexChanged, this, &DocumentWindow::pageSizeAction);
    connect(ui->documentUnitsComboBox, indexChanged, this, &DocumentWindow::unitAction);
    connect(ui->includedFontCheckBox, &QCheckBox::stateChanged, this,
            &DocumentWindow::includedFontAction);
    connect(ui->generateButton, &QPushButton::clicked, this, &DocumentWindow::generateAction);
    connect(ui->tabWidget, &QTabWidget::tabBarClicked, this, &DocumentWindow::tabBarUpdateAction);
    connect(ui->guitarVoicingButton, &QPushButton::clicked, this,
            &DocumentWindow::guitarVoicingAction);
    connect(ui->suggestVoicingButton, &QPushButton::clicked, this,
            &DocumentWindow::suggestVoicingAction);
    connect(ui->chordNameLineEdit, &QLineEdit::textChanged, this, [this](const QString& name) {
        ui->suggestVoicingButton->setEnabled(!name.trimmed().isEmpty());
    });
    connect(ui->addChordButton, &QPushButton::clicked, this, &DocumentWindow::addChordAction);
    connect(ui->removeChordButton, &QPushButton::clicked, this, &DocumentWindow::removeChordAction);
    connect(ui->updateChordButton, &QPushButton::clicked, this, &DocumentWindow::updateChordAction);
    connect(ui->blockSectionComboBox, &MComboBox::clicked, this,
            &DocumentWindow::blockSectionClickedAction);
    connect(ui->blockSectionComboBox, indexChanged, this,
            &DocumentWindow::blockSectionChangedAction);
    connect(ui->addBlockButton, &QPushButton::clicked, this, &DocumentWindow::addBlockAction);
    connect(ui->removeBlockButton, &QPushButton::clicked, this, &DocumentWindow::removeBlockAction);
    connect(ui->updateBlockButton, &QPushButton::clicked, this, &DocumentWindow::updateBlockAction);
    connect(ui->addSectionButton, &QPushButton::clicked, this, &DocumentWindow::addSectionAction);
    connect(ui->removeSectionButton, &QPushButton::clicked, this,
            &DocumentWindow::removeSectionAction);
    connect(ui->updateSectionButton, &QPushButton::clicked, this,
            &DocumentWindow::updateSectionAction);
    connect(ui->chordTableView, &QTableView::clicked, this, &DocumentWindow::chordClickedAction);
    connect(ui->sectionTableView, &QTableView::clicked, this,
            &DocumentWindow::sectionClickedAction);
    connect(ui->blockTableView, &QTableView::clicked, this, &DocumentWindow::blockClickedAction);
}

void DocumentWindow::UIInitStyle() {
    const Style& style = model_.style();
    // Zero stands for "unchanged" when the form is read; past the widest bar a document has no
    // chart.
    ui->timeSignatureSpinBox->setMaximum(maxTimeSignature);
    for (const auto& [name, size] : pageSizeDict) {
        ui->pageSizeComboBox->addItem(qt(name));
    }
    ui->pageSizeComboBox->setCurrentIndex(0);
    for (const auto& [name, points] : unitDict) {
        ui->documentUnitsComboBox->addItem(qt(name));
    }
    ui->documentUnitsComboBox->setCurrentIndex(0);
    ui->lineSpacingDoubleSpinBox->setValue(style.lineSpacing);
    ui->leftMarginLineEdit->setText(qt(formatPlainNumber(style.leftMargin)));
    ui->rightMarginLineEdit->setText(qt(formatPlainNumber(style.rightMargin)));
    ui->topMarginLineEdit->setText(qt(formatPlainNumber(style.topMargin)));
    ui->bottomMarginLineEdit->setText(qt(formatPlainNumber(style.bottomMargin)));
    ui->fontComboBox->setEnabled(false);
    ui->includedFontCheckBox->setChecked(true);
    ui->beatWidthLineEdit->setText(qt(formatPlainNumber(style.unitWidth)));
}

void DocumentWindow::updateTitleBar() {
    if (const std::optional<QString>& path = model_.filePath(); path && !path->isEmpty()) {
        setWindowTitle(QString(appName) + " \u2013\u00A0" + QFileInfo(*path).fileName());
    } else {
        setWindowTitle(appName);
    }
}

void DocumentWindow::tabBarUpdateAction(int) {
    guarded([this] { readForm(); });
}

void DocumentWindow::pageSizeAction(int index) {
    pageSizeSelected = ui->pageSizeComboBox->itemText(index);
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected))) {
        fieldEdit("Change Page Size", 0, [&](Document&, Style& style) { style.pageSize = *size; });
    }
    checkBeatWidth();
}

void DocumentWindow::unitAction(int index) {
    unitSelected = ui->documentUnitsComboBox->itemText(index);
    if (const double* unit = lookup(unitDict, text(unitSelected))) {
        fieldEdit("Change Unit", 0, [&](Document&, Style& style) { style.unit = *unit; });
    }
    checkBeatWidth();
}

void DocumentWindow::includedFontAction() {
    fieldEdit("Change Font", 0, [this](Document&, Style& style) {
        style.useIncludedFont = ui->includedFontCheckBox->isChecked();
        style.font = style.useIncludedFont ? "FreeSans" : "HelveticaNeue";
    });
}

void DocumentWindow::generateAction() {
    guarded([this] {
        readForm();
        updatePreview();
    });
}

void DocumentWindow::warn(const QString& title, const QString& text, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    if (!reason.isEmpty()) {
        box.setInformativeText(reason);
    }
    box.exec();
}

void DocumentWindow::editFocusedWidget(const char* operation) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return;
    }
    const QByteArray signature = QByteArray(operation) + "()";
    if (focused->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(focused, operation);
    }
}

void DocumentWindow::menuEditTransposeAction() {
    guarded([this] {
        TransposeDialog dialog(model_.document(), this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        const music::TransposeRequest request = dialog.request();
        // Tried on a copy first: a refused transposition changes nothing and is no step.
        Document trial = model_.document();
        try {
            transposeDocument(trial, request);
        } catch (const TranspositionError& error) {
            warn("Cannot transpose", "The chords could not be transposed.", error.what());
            return;
        }
        model_.closeMerge();
        std::optional<TransposeResult> result;
        editStep("Transpose",
                 [&](Document& doc, Style&) { result = transposeDocument(doc, request); });
        refillForm();
        if (result) {
            statusBar()->showMessage(qt(describe(*result)), 10000);
        }
    });
}

void DocumentWindow::menuEditUndoAction() {
    // The focused field's own typing goes first, then the document's steps.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field != nullptr && field->isUndoAvailable()) {
        field->undo();
        return;
    }
    model_.closeMerge();
    model_.undoStack().undo();
}

void DocumentWindow::menuEditRedoAction() {
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field != nullptr && field->isRedoAvailable()) {
        field->redo();
        return;
    }
    model_.closeMerge();
    model_.undoStack().redo();
}
void DocumentWindow::menuEditCutAction() {
    editFocusedWidget("cut");
}
void DocumentWindow::menuEditCopyAction() {
    editFocusedWidget("copy");
}
void DocumentWindow::menuEditPasteAction() {
    editFocusedWidget("paste");
}

void DocumentWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (afterShown_) {
        // Once the window has been drawn, not in the middle of showing it.
        QTimer::singleShot(0, this, std::exchange(afterShown_, nullptr));
    }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (saveWarning()) {
        saveWindowState();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace quillbar

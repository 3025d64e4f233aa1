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
#include "common/version.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/transpose_dialog.h"
#include "editor/window_support.h"
#include "music/transpose.h"

namespace quillbar {

using namespace window_support;

DocumentWindow::DocumentWindow(Document d, Style s, std::optional<QString> filename,
                               QWidget* parent)
    : QMainWindow(parent),
      model(std::move(d), std::move(s)),
      renderer(std::make_unique<Renderer>(*doc, style)),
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
    bindModel();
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
    model.disconnect(this);
    model.undoStack().disconnect(this);
    previewTimer.stop();
}

void DocumentWindow::bindModel() {
    QUndoStack& stack = model.undoStack();
    connect(&model, &EditingModel::restored, this, &DocumentWindow::refillForm);
    connect(&model, &EditingModel::changed, this, [this] { schedulePreview(previewDelay); });
    connect(&stack, &QUndoStack::indexChanged, this, &DocumentWindow::updateUndoActions);
    connect(&stack, &QUndoStack::indexChanged, this, &DocumentWindow::followSuggestion);
    connect(qApp, &QApplication::focusChanged, this, &DocumentWindow::updateUndoActions);
    connect(window.menuEdit, &QMenu::aboutToShow, this, &DocumentWindow::updateUndoActions);
    updateUndoActions();
    // The window's shortcuts win over the keys a text field or spin box would take for itself.
    qApp->installEventFilter(this);
}

void DocumentWindow::updateUndoActions() {
    const QUndoStack& stack = model.undoStack();
    const auto name = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + " " + step;
    };
    // What Undo and Redo will do: the focused field's own typing first.
    const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    window.actionUndo->setText(name("&Undo", field != nullptr && field->isUndoAvailable() ? "Typing"
                                             : stack.canUndo() ? stack.undoText()
                                                               : QString()));
    window.actionRedo->setText(name("&Redo", field != nullptr && field->isRedoAvailable() ? "Typing"
                                             : stack.canRedo() ? stack.redoText()
                                                               : QString()));
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
        const QList<QAction*> actions = {
            window.actionNew,       window.actionOpen,     window.actionSave,
            window.actionSave_as,   window.actionSave_PDF, window.actionPrint,
            window.actionClose,     window.actionUndo,     window.actionRedo,
            window.actionZoomIn,    window.actionZoomOut,  window.actionFitWidth,
            window.actionTranspose,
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
    if (splitter.isEmpty() || !window.splitter->restoreState(splitter)) {
        // The chart gets the larger part: the form needs less than half of a wide window.
        const int total = std::max(width(), 2);
        window.splitter->setSizes({total * 2 / 5, total - total * 2 / 5});
    }
}

void DocumentWindow::saveWindowState() {
    QSettings& settings = gui::settings();
    settings.setValue("windowGeometry", saveGeometry());
    settings.setValue("splitterState", window.splitter->saveState());
}

// ---- Form loading and the handlers of the window itself ----------------------------------------

void DocumentWindow::UIFileLoader() {
    window.setupUi(this);
    // Tab pages not shown yet would report the minimum width of unpolished widgets, and the
    // splitter would then squeeze the form below what their labels and buttons need.
    for (int i = 0; i < window.tabWidget->count(); ++i) {
        QWidget* page = window.tabWidget->widget(i);
        for (QWidget* child : page->findChildren<QWidget*>()) {
            child->ensurePolished();
        }
        for (QLayout* layout : page->findChildren<QLayout*>()) {
            layout->invalidate();
        }
    }
    const std::pair<QAction*, void (DocumentWindow::*)()> actions[] = {
        {window.actionNew, &DocumentWindow::menuFileNewAction},
        {window.actionOpen, &DocumentWindow::menuFileOpenAction},
        {window.actionSave, &DocumentWindow::menuFileSaveAction},
        {window.actionSave_as, &DocumentWindow::menuFileSaveAsAction},
        {window.actionSave_PDF, &DocumentWindow::menuFileSavePDFAction},
        {window.actionExportPNG, &DocumentWindow::menuFileExportPNGAction},
        {window.actionExportSVG, &DocumentWindow::menuFileExportSVGAction},
        {window.actionExportChordPro, &DocumentWindow::menuFileExportChordProAction},
        {window.actionPrint, &DocumentWindow::menuFilePrintAction},
        {window.actionClose, &DocumentWindow::menuFileCloseAction},
        {window.actionAbout, &DocumentWindow::menuFileAboutAction},
        {window.actionUndo, &DocumentWindow::menuEditUndoAction},
        {window.actionRedo, &DocumentWindow::menuEditRedoAction},
        {window.actionCut, &DocumentWindow::menuEditCutAction},
        {window.actionCopy, &DocumentWindow::menuEditCopyAction},
        {window.actionPaste, &DocumentWindow::menuEditPasteAction},
        {window.actionTranspose, &DocumentWindow::menuEditTransposeAction},
    };
    for (const auto& [action, handler] : actions) {
        connect(action, &QAction::triggered, this, handler);
    }
    window.actionNew->setShortcut(QKeySequence::New);
    window.actionOpen->setShortcut(QKeySequence::Open);
    window.actionSave->setShortcut(QKeySequence::Save);
    // Some platforms give Save As no key of their own.
    window.actionSave_as->setShortcuts(QKeySequence::keyBindings(QKeySequence::SaveAs).isEmpty()
                                           ? QList<QKeySequence>{QKeySequence("Ctrl+Shift+S")}
                                           : QKeySequence::keyBindings(QKeySequence::SaveAs));
    window.actionSave_PDF->setShortcut(QKeySequence("Ctrl+E"));
    window.actionPrint->setShortcut(QKeySequence::Print);
    window.actionClose->setShortcut(QKeySequence::Close);
    window.actionUndo->setShortcut(QKeySequence::Undo);
    window.actionRedo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    window.actionZoomIn->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    window.actionZoomOut->setShortcut(QKeySequence("Ctrl+-"));
    window.actionFitWidth->setShortcut(QKeySequence("Ctrl+0"));
    connect(window.actionZoomIn, &QAction::triggered, window.pdfArea, &PDFViewer::zoomIn);
    connect(window.actionZoomOut, &QAction::triggered, window.pdfArea, &PDFViewer::zoomOut);
    connect(window.actionFitWidth, &QAction::triggered, window.pdfArea, &PDFViewer::fitWidth);
    window.actionCut->setShortcut(QKeySequence::Cut);
    window.actionCopy->setShortcut(QKeySequence::Copy);
    window.actionPaste->setShortcut(QKeySequence::Paste);
    window.actionTranspose->setShortcut(QKeySequence("Ctrl+T"));

    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(window.pageSizeComboBox, indexChanged, this, &DocumentWindow::pageSizeAction);
    connect(window.documentUnitsComboBox, indexChanged, this, &DocumentWindow::unitAction);
    connect(window.includedFontCheckBox, &QCheckBox::stateChanged, this,
            &DocumentWindow::includedFontAction);
    connect(window.generateButton, &QPushButton::clicked, this, &DocumentWindow::generateAction);
    connect(window.tabWidget, &QTabWidget::tabBarClicked, this,
            &DocumentWindow::tabBarUpdateAction);
    connect(window.guitarVoicingButton, &QPushButton::clicked, this,
            &DocumentWindow::guitarVoicingAction);
    connect(window.suggestVoicingButton, &QPushButton::clicked, this,
            &DocumentWindow::suggestVoicingAction);
    connect(window.chordNameLineEdit, &QLineEdit::textChanged, this, [this](const QString& name) {
        window.suggestVoicingButton->setEnabled(!name.trimmed().isEmpty());
    });
    connect(window.addChordButton, &QPushButton::clicked, this, &DocumentWindow::addChordAction);
    connect(window.removeChordButton, &QPushButton::clicked, this,
            &DocumentWindow::removeChordAction);
    connect(window.updateChordButton, &QPushButton::clicked, this,
            &DocumentWindow::updateChordAction);
    connect(window.blockSectionComboBox, &MComboBox::clicked, this,
            &DocumentWindow::blockSectionClickedAction);
    connect(window.blockSectionComboBox, indexChanged, this,
            &DocumentWindow::blockSectionChangedAction);
    connect(window.addBlockButton, &QPushButton::clicked, this, &DocumentWindow::addBlockAction);
    connect(window.removeBlockButton, &QPushButton::clicked, this,
            &DocumentWindow::removeBlockAction);
    connect(window.updateBlockButton, &QPushButton::clicked, this,
            &DocumentWindow::updateBlockAction);
    connect(window.addSectionButton, &QPushButton::clicked, this,
            &DocumentWindow::addSectionAction);
    connect(window.removeSectionButton, &QPushButton::clicked, this,
            &DocumentWindow::removeSectionAction);
    connect(window.updateSectionButton, &QPushButton::clicked, this,
            &DocumentWindow::updateSectionAction);
    connect(window.chordTableView, &QTableView::clicked, this, &DocumentWindow::chordClickedAction);
    connect(window.sectionTableView, &QTableView::clicked, this,
            &DocumentWindow::sectionClickedAction);
    connect(window.blockTableView, &QTableView::clicked, this, &DocumentWindow::blockClickedAction);
}

void DocumentWindow::UIInitStyle() {
    // Zero stands for "unchanged" when the form is read; past the widest bar a document has no
    // chart.
    window.timeSignatureSpinBox->setMaximum(maxTimeSignature);
    for (const auto& [name, size] : pageSizeDict) {
        window.pageSizeComboBox->addItem(qt(name));
    }
    window.pageSizeComboBox->setCurrentIndex(0);
    for (const auto& [name, points] : unitDict) {
        window.documentUnitsComboBox->addItem(qt(name));
    }
    window.documentUnitsComboBox->setCurrentIndex(0);
    window.lineSpacingDoubleSpinBox->setValue(style.lineSpacing);
    window.leftMarginLineEdit->setText(qt(formatPlainNumber(style.leftMargin)));
    window.rightMarginLineEdit->setText(qt(formatPlainNumber(style.rightMargin)));
    window.topMarginLineEdit->setText(qt(formatPlainNumber(style.topMargin)));
    window.bottomMarginLineEdit->setText(qt(formatPlainNumber(style.bottomMargin)));
    window.fontComboBox->setEnabled(false);
    window.includedFontCheckBox->setChecked(true);
    window.beatWidthLineEdit->setText(qt(formatPlainNumber(style.unitWidth)));
}

void DocumentWindow::updateTitleBar() {
    if (currentFilePath && !currentFilePath->isEmpty()) {
        setWindowTitle(QString(appName) + " \u2013\u00A0" + QFileInfo(*currentFilePath).fileName());
    } else {
        setWindowTitle(appName);
    }
}

void DocumentWindow::tabBarUpdateAction(int) {
    guarded([this] { readForm(); });
}

void DocumentWindow::pageSizeAction(int index) {
    pageSizeSelected = window.pageSizeComboBox->itemText(index);
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected))) {
        fieldEdit("Change Page Size", 0, [&] { style.pageSize = *size; });
    }
    checkBeatWidth();
}

void DocumentWindow::unitAction(int index) {
    unitSelected = window.documentUnitsComboBox->itemText(index);
    if (const double* unit = lookup(unitDict, text(unitSelected))) {
        fieldEdit("Change Unit", 0, [&] { style.unit = *unit; });
    }
    checkBeatWidth();
}

void DocumentWindow::includedFontAction() {
    if (refilling_) {
        style.useIncludedFont = window.includedFontCheckBox->isChecked();
        return;
    }
    fieldEdit("Change Font", 0, [this] {
        style.useIncludedFont = window.includedFontCheckBox->isChecked();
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
        TransposeDialog dialog(*doc, this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        const music::TransposeRequest request = dialog.request();
        // Tried on a copy first: a refused transposition changes nothing and is no step.
        Document trial = *doc;
        try {
            music::transpose(trial, request);
        } catch (const music::TranspositionError& error) {
            warn("Cannot transpose", "The chords could not be transposed.", error.what());
            return;
        }
        model.closeMerge();
        std::optional<music::TransposeResult> result;
        editStep("Transpose", [&] { result = music::transpose(*doc, request); });
        refillForm();
        if (result) {
            statusBar()->showMessage(qt(music::describe(*result)), 10000);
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
    model.closeMerge();
    model.undoStack().undo();
}

void DocumentWindow::menuEditRedoAction() {
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field != nullptr && field->isRedoAvailable()) {
        field->redo();
        return;
    }
    model.closeMerge();
    model.undoStack().redo();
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

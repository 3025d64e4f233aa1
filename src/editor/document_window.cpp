#include "editor/document_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>
#include <utility>

#include "common/version.h"
#include "document/song_music.h"
#include "editor/application.h"
#include "editor/block_editor.h"
#include "editor/chart_export.h"
#include "editor/chord_editor.h"
#include "editor/chord_names_menu.h"
#include "editor/dialogs.h"
#include "editor/document_files.h"
#include "editor/page_settings.h"
#include "editor/preview_pane.h"
#include "editor/room.h"
#include "editor/section_editor.h"
#include "editor/song_fields.h"
#include "editor/transport_bar.h"
#include "editor/transpose_dialog.h"
#include "ui_mainwindow.h"

namespace quillbar {

DocumentWindow::DocumentWindow(Document d, Style s, std::optional<QString> filename,
                               QWidget* parent)
    : QMainWindow(parent),
      model_(std::move(d), std::move(s)),
      ui(std::make_unique<Ui::MainWindow>()) {
    // The form installs its central widget and menu bar on this window.
    ui->setupUi(this);
    polishTabs();
    setWindowTitle(appName);
    // Made now, so that its first message does not shift the form.
    QStatusBar& status = *statusBar();
    fieldMarks_ = std::make_unique<FieldMarks>(status);

    song_ = std::make_unique<SongFields>(SongFields::of(*ui), model_, status);
    page_ = std::make_unique<PageSettings>(PageSettings::of(*ui), model_, status, *fieldMarks_);
    chords_ = std::make_unique<ChordEditor>(ChordEditor::of(*ui), model_, status, *fieldMarks_);
    sections_ = std::make_unique<SectionEditor>(SectionEditor::of(*ui), model_, status);
    blocks_ = std::make_unique<BlockEditor>(BlockEditor::of(*ui), model_, status, *fieldMarks_);
    connect(song_.get(), &SongFields::beatsChanged, page_.get(), &PageSettings::checkBeatWidth);
    connect(chords_.get(), &ChordEditor::chordsChanged, blocks_.get(), &BlockEditor::refreshChords);
    connect(sections_.get(), &SectionEditor::sectionPicked, blocks_.get(),
            &BlockEditor::showSection);
    connect(sections_.get(), &SectionEditor::sectionsChanged, blocks_.get(),
            &BlockEditor::refreshSections);
    connect(sections_.get(), &SectionEditor::sectionMoved, blocks_.get(),
            &BlockEditor::followSectionMove);
    // A field's typing is one step once the field is left or Enter is pressed.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        connect(field, &QLineEdit::editingFinished, &model_, &EditingModel::closeMerge);
    }
    for (QAbstractSpinBox* field : findChildren<QAbstractSpinBox*>()) {
        connect(field, &QAbstractSpinBox::editingFinished, &model_, &EditingModel::closeMerge);
    }
    connect(ui->tabWidget, &QTabWidget::tabBarClicked, this, &DocumentWindow::tabBarUpdateAction);
    connect(ui->generateButton, &QPushButton::clicked, this, &DocumentWindow::generateAction);

    chordNames_ = std::make_unique<ChordNamesMenu>(ui->menuView, model_, status);
    preview_ = std::make_unique<PreviewPane>(*ui->pdfArea, model_, status);
    transport_ = new TransportBar(
        model_, *ui->pdfArea, status, [this] { return blocks_->shownSection(); }, this);
    addToolBar(Qt::TopToolBarArea, transport_);

    const auto readForm = [this] { this->readForm(); };
    files_ = std::make_unique<DocumentFiles>(DocumentFiles::of(*ui),
                                             DocumentFiles::Hooks{readForm,
                                                                  [this] {
                                                                      refillForm();
                                                                      preview_->renderNow();
                                                                  }},
                                             model_, status);
    connect(files_.get(), &DocumentFiles::pathChanged, this, &DocumentWindow::updateTitleBar);
    export_ = std::make_unique<ChartExport>(
        ui->tabWidget, ChartExport::Hooks{readForm, [this] { preview_->renderNow(); }}, model_,
        status);

    bindMenus();
    bindModel();
    restoreWindowState();
    // The path is recorded by a successful read only, as for Open.
    if (filename) {
        files_->open(*filename);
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

PreviewController& DocumentWindow::previewController() {
    return preview_->controller();
}
const std::optional<QByteArray>& DocumentWindow::lastPreview() const {
    return preview_->lastPreview();
}
std::optional<std::size_t> DocumentWindow::shownSection() const {
    return blocks_->shownSection();
}
const QString& DocumentWindow::selectedPageSize() const {
    return page_->selectedPageSize();
}
const QString& DocumentWindow::selectedUnit() const {
    return page_->selectedUnit();
}
const RecentFiles& DocumentWindow::recentDocuments() const {
    return files_->recent();
}
void DocumentWindow::setFileDialogOptions(QFileDialog::Options options) {
    files_->setDialogOptions(options);
    export_->setDialogOptions(options);
}
bool DocumentWindow::saveWarning() {
    return files_->saveWarning();
}

// ---- The menus ----------------------------------------------------------------------------------

std::vector<DocumentWindow::MenuAction> DocumentWindow::menuActions() {
    using Keys = QList<QKeySequence>;
    const auto standard = [](QKeySequence::StandardKey key) {
        return QKeySequence::keyBindings(key);
    };
    // Some platforms give Save As no key of their own.
    const Keys saveAs = standard(QKeySequence::SaveAs).isEmpty()
                            ? Keys{QKeySequence("Ctrl+Shift+S")}
                            : standard(QKeySequence::SaveAs);
    DocumentFiles& files = *files_;
    ChartExport& chart = *export_;
    PDFViewer& viewer = *ui->pdfArea;
    const bool wins = true;
    return {
        {ui->actionNew, standard(QKeySequence::New), [&files] { files.newDocument(); }, wins},
        {ui->actionOpen, standard(QKeySequence::Open), [&files] { files.openDocument(); }, wins},
        {ui->actionSave, standard(QKeySequence::Save), [&files] { files.save(); }, wins},
        {ui->actionSave_as, saveAs, [&files] { files.saveAs(); }, wins},
        {ui->actionSave_PDF,
         {QKeySequence("Ctrl+E")},
         [&chart] { chart.exportChart("pdf"); },
         wins},
        {ui->actionExportPNG, {}, [&chart] { chart.exportChart("png"); }, false},
        {ui->actionExportSVG, {}, [&chart] { chart.exportChart("svg"); }, false},
        {ui->actionExportChordPro, {}, [&chart] { chart.exportChordPro(); }, false},
        {ui->actionPrint, standard(QKeySequence::Print), [&chart] { chart.print(); }, wins},
        {ui->actionClose, standard(QKeySequence::Close), [&files] { files.close(); }, wins},
        {ui->actionAbout, {}, [this] { AboutDialog about(this); }, false},
        {ui->actionUndo, standard(QKeySequence::Undo), [this] { undo(); }, wins},
        {ui->actionRedo,
         {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")},
         [this] { redo(); },
         wins},
        // A text field cuts, copies and pastes with these keys itself.
        {ui->actionCut, standard(QKeySequence::Cut), [this] { editFocusedWidget("cut"); }, false},
        {ui->actionCopy, standard(QKeySequence::Copy), [this] { editFocusedWidget("copy"); },
         false},
        {ui->actionPaste, standard(QKeySequence::Paste), [this] { editFocusedWidget("paste"); },
         false},
        {ui->actionPasteIRealLink,
         {QKeySequence("Ctrl+Shift+V")},
         [&files] { files.pasteIRealLink(); },
         wins},
        {ui->actionTranspose, {QKeySequence("Ctrl+T")}, [this] { transpose(); }, wins},
        {ui->actionZoomIn,
         {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")},
         [&viewer] { viewer.zoomIn(); },
         wins},
        {ui->actionZoomOut, {QKeySequence("Ctrl+-")}, [&viewer] { viewer.zoomOut(); }, wins},
        {ui->actionFitWidth, {QKeySequence("Ctrl+0")}, [&viewer] { viewer.fitWidth(); }, wins},
    };
}

void DocumentWindow::bindMenus() {
    for (MenuAction& entry : menuActions()) {
        connect(entry.action, &QAction::triggered, this, std::move(entry.handler));
        entry.action->setShortcuts(entry.keys);
        if (entry.winsInFields) {
            windowKeys_.append(entry.action);
        }
    }
    // The window's keys win over the keys a text field or spin box would take for itself.
    qApp->installEventFilter(this);
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
        for (QAction* action : std::as_const(windowKeys_)) {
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

void DocumentWindow::polishTabs() {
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
}

// ---- The model and the form ---------------------------------------------------------------------

void DocumentWindow::bindModel() {
    QUndoStack& stack = model_.undoStack();
    connect(&model_, &EditingModel::restored, this, &DocumentWindow::refillForm);
    connect(&stack, &QUndoStack::indexChanged, this, &DocumentWindow::updateUndoActions);
    connect(qApp, &QApplication::focusChanged, this, &DocumentWindow::updateUndoActions);
    connect(ui->menuEdit, &QMenu::aboutToShow, this, &DocumentWindow::updateUndoActions);
    updateUndoActions();
}

void DocumentWindow::readForm() {
    model_.apply("Edit Form", [this](Document& doc, Style& style) {
        song_->read(doc);
        page_->read(doc, style);
    });
}

void DocumentWindow::refillForm() {
    song_->show();
    page_->show();
    chords_->show();
    sections_->show();
    blocks_->show();
    // The fields filled from the model hold good values again; the chord and block fields keep
    // what was typed in them, and their marks.
    fieldMarks_->clear();
    chords_->checkFields();
    blocks_->checkFields();
    updateTitleBar();
}

void DocumentWindow::tabBarUpdateAction(int) {
    guarded(this, [this] { readForm(); });
}

void DocumentWindow::generateAction() {
    guarded(this, [this] {
        readForm();
        preview_->renderNow();
    });
}

void DocumentWindow::updateTitleBar() {
    if (const std::optional<QString>& path = model_.filePath(); path && !path->isEmpty()) {
        setWindowTitle(QString(appName) + " \u2013\u00A0" + QFileInfo(*path).fileName());
    } else {
        setWindowTitle(appName);
    }
}

// ---- The Edit menu ------------------------------------------------------------------------------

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

void DocumentWindow::undo() {
    // The focused field's own typing goes first, then the document's steps.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field != nullptr && field->isUndoAvailable()) {
        field->undo();
        return;
    }
    model_.closeMerge();
    model_.undoStack().undo();
}

void DocumentWindow::redo() {
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field != nullptr && field->isRedoAvailable()) {
        field->redo();
        return;
    }
    model_.closeMerge();
    model_.undoStack().redo();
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

void DocumentWindow::transpose() {
    guarded(this, [this] {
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
            warn(this, "Cannot transpose", "The chords could not be transposed.", error.what());
            return;
        }
        model_.closeMerge();
        std::optional<TransposeResult> result;
        guarded(this, [&] {
            model_.apply("Transpose",
                         [&](Document& doc, Style&) { result = transposeDocument(doc, request); });
        });
        refillForm();
        if (result) {
            statusBar()->showMessage(qt(describe(*result)), 10000);
        }
    });
}

// ---- The window ---------------------------------------------------------------------------------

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

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (saveWarning()) {
        saveWindowState();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace quillbar

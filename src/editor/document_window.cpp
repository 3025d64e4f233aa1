#include "editor/document_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <map>

#include "common/error.h"
#include "common/version.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"

namespace quillbar {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}
std::string text(const QString& text) {
    return text.toStdString();
}

// Empty text stands for an absent value.
std::optional<std::string> optionalText(const QLineEdit* field) {
    const QString value = field->text();
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(text(value));
}

bool isMacroFile(const QString& path) {
    return isMacroPath(text(path));
}

const char* const openFilter =
    "Quillbar Markup Language files (*.xml *.qbml);;Quillbar Macro files (*.qbma)";
const char* const saveFilter = "Quillbar ML files (*.xml *.qbml)";
const char* const pdfFilter = "PDF files (*.pdf)";

}  // namespace

DocumentWindow::DocumentWindow(Document d, Style s, std::optional<QString> filename,
                               QWidget* parent)
    : QMainWindow(parent),
      doc(std::make_unique<Document>(std::move(d))),
      style(std::move(s)),
      renderer(std::make_unique<Renderer>(*doc, style)),
      lastDoc(*doc) {
    // The form installs its central widget and menu bar on this window.
    UIFileLoader();
    UIInitStyle();
    updateChordDict();
    updateSectionDict();
    currentSection.reset();
    setWindowTitle(appName);
    // The path is recorded by a successful read only, as for Open.
    if (filename) {
        try {
            openFile(*filename);
        } catch (const std::exception&) {
            UnreadableMessageBox().exec();
        }
    }
}

DocumentWindow::~DocumentWindow() = default;

// ---- Form loading and the handlers of the window itself ----------------------------------------

void DocumentWindow::UIFileLoader() {
    window.setupUi(this);
    const std::pair<QAction*, void (DocumentWindow::*)()> actions[] = {
        {window.actionNew, &DocumentWindow::menuFileNewAction},
        {window.actionOpen, &DocumentWindow::menuFileOpenAction},
        {window.actionSave, &DocumentWindow::menuFileSaveAction},
        {window.actionSave_as, &DocumentWindow::menuFileSaveAsAction},
        {window.actionSave_PDF, &DocumentWindow::menuFileSavePDFAction},
        {window.actionPrint, &DocumentWindow::menuFilePrintAction},
        {window.actionClose, &DocumentWindow::menuFileCloseAction},
        {window.actionAbout, &DocumentWindow::menuFileAboutAction},
        {window.actionUndo, &DocumentWindow::menuEditUndoAction},
        {window.actionRedo, &DocumentWindow::menuEditRedoAction},
        {window.actionCut, &DocumentWindow::menuEditCutAction},
        {window.actionCopy, &DocumentWindow::menuEditCopyAction},
        {window.actionPaste, &DocumentWindow::menuEditPasteAction},
    };
    for (const auto& [action, handler] : actions) {
        connect(action, &QAction::triggered, this, handler);
    }
    window.actionNew->setShortcut(QKeySequence::New);
    window.actionOpen->setShortcut(QKeySequence::Open);
    window.actionSave->setShortcut(QKeySequence::Save);
    window.actionSave_as->setShortcut(QKeySequence::SaveAs);
    window.actionSave_PDF->setShortcut(QKeySequence("Ctrl+E"));
    window.actionPrint->setShortcut(QKeySequence::Print);
    window.actionClose->setShortcut(QKeySequence::Close);
    window.actionUndo->setShortcut(QKeySequence::Undo);
    window.actionRedo->setShortcut(QKeySequence::Redo);
    window.actionCut->setShortcut(QKeySequence::Cut);
    window.actionCopy->setShortcut(QKeySequence::Copy);
    window.actionPaste->setShortcut(QKeySequence::Paste);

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
    guarded([this] { updateDocument(); });
}

void DocumentWindow::pageSizeAction(int index) {
    pageSizeSelected = window.pageSizeComboBox->itemText(index);
}

void DocumentWindow::unitAction(int index) {
    unitSelected = window.documentUnitsComboBox->itemText(index);
}

void DocumentWindow::includedFontAction() {
    style.useIncludedFont = window.includedFontCheckBox->isChecked();
}

void DocumentWindow::generateAction() {
    guarded([this] {
        updateDocument();
        updatePreview();
    });
}

template <typename Work>
void DocumentWindow::guarded(Work&& work) {
    try {
        work();
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn("Something went wrong", "The action could not be completed.", error.what());
    }
}

void DocumentWindow::warn(const QString& title, const QString& text, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    if (!reason.isEmpty()) {
        box.setInformativeText(reason);
    }
    box.exec();
}

// ---- Form and document ------------------------------------------------------------------------

void DocumentWindow::UIInitDocument() {
    updateTitleBar();
    window.titleLineEdit->setText(qt(doc->title));
    window.subtitleLineEdit->setText(qt(doc->subtitle.value_or("")));
    window.composerLineEdit->setText(qt(doc->composer.value_or("")));
    window.arrangerLineEdit->setText(qt(doc->arranger.value_or("")));
    window.timeSignatureSpinBox->setValue(doc->timeSignature);
    window.tempoLineEdit->setText(qt(doc->tempo.value_or("")));
    window.chordTableView->populate(doc->chordList);
    window.sectionTableView->populate(doc->sectionList);
    if (doc->sectionList.empty()) {
        window.blockTableView->populate({});
    } else {
        window.blockTableView->populate(doc->sectionList.front().blockList);
    }
    // The block table shows the model's own rows: there is nothing to store when the refreshed
    // section picker changes the section shown.
    currentSection.reset();
    updateSectionDict();
    updateChordDict();
}

void DocumentWindow::updateChordDict() {
    chordDict.clear();
    chordDict.emplace_back("None", nullptr);
    for (const ChordPtr& chord : doc->chordList) {
        const QString name = qt(chord->name);
        auto same = std::find_if(chordDict.begin() + 1, chordDict.end(),
                                 [&name](const auto& entry) { return entry.first == name; });
        if (same != chordDict.end()) {
            same->second = chord;
        } else {
            chordDict.emplace_back(name, chord);
        }
    }
    window.blockChordComboBox->clear();
    for (const auto& [name, chord] : chordDict) {
        window.blockChordComboBox->addItem(name);
    }
}

void DocumentWindow::updateSectionDict() {
    sectionDict.clear();
    for (const Section& section : doc->sectionList) {
        const QString name = qt(section.name.value_or(""));
        if (std::find(sectionDict.begin(), sectionDict.end(), name) == sectionDict.end()) {
            sectionDict.push_back(name);
        }
    }
    // Clearing and refilling the picker makes its handler show the first section.
    window.blockSectionComboBox->clear();
    for (const QString& name : sectionDict) {
        window.blockSectionComboBox->addItem(name);
    }
}

std::optional<std::size_t> DocumentWindow::sectionIndex(const QString& name) const {
    const std::string wanted = text(name);
    for (std::size_t i = doc->sectionList.size(); i-- > 0;) {
        if (doc->sectionList[i].name.value_or("") == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

ChordPtr DocumentWindow::chordOfEntry(int entry) const {
    if (entry <= 0 || static_cast<std::size_t>(entry) >= chordDict.size()) {
        return nullptr;
    }
    return chordDict[static_cast<std::size_t>(entry)].second;
}

int DocumentWindow::entryOfChord(const QString& name) const {
    // By position from the second entry on: a chord named "None" is still a chord.
    for (std::size_t i = 1; i < chordDict.size(); ++i) {
        if (chordDict[i].first == name) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::vector<ChordPtr> DocumentWindow::readChordTable() const {
    const ChordTableView& table = *window.chordTableView;
    // A voicing whose marks hold commas shows as text that no longer parses; when a chord of the
    // model shows exactly that text, its voicing is taken over unchanged.
    const auto voicing = [this](const std::string& name, const std::string& cell,
                                const char* instrument) {
        try {
            return parseFingering(cell, instrument);
        } catch (const VoicingError&) {
            for (const ChordPtr& chord : doc->chordList) {
                const VoicingList* list = chord->voicings.find(instrument);
                if (chord->name == name && list != nullptr && joinVoicing(*list) == cell) {
                    return *list;
                }
            }
            throw;
        }
    };
    std::vector<ChordPtr> chords;
    for (int row = 0; row < table.rowCount(); ++row) {
        auto chord = std::make_shared<Chord>(parseName(text(table.cell(row, 0))));
        const std::string guitar = text(table.cell(row, 1));
        const std::string piano = text(table.cell(row, 2));
        if (!guitar.empty()) {
            chord->voicings.set("guitar", voicing(chord->name, guitar, "guitar"));
        }
        if (!piano.empty()) {
            chord->voicings.set("piano", voicing(chord->name, piano, "piano"));
        }
        chords.push_back(std::move(chord));
    }
    return chords;
}

void DocumentWindow::updateChords() {
    doc->chordList = readChordTable();
}

std::optional<std::size_t> DocumentWindow::matchSection(const QString& nameToMatch,
                                                        std::size_t occurrence) const {
    const std::string wanted = text(nameToMatch);
    for (std::size_t i = 0; i < doc->sectionList.size(); ++i) {
        if (doc->sectionList[i].name.value_or("") == wanted && occurrence-- == 0) {
            return i;
        }
    }
    return std::nullopt;
}

void DocumentWindow::updateSections() {
    const SectionTableView& table = *window.sectionTableView;
    // The n-th row of a name stands for the n-th section of that name, so sections that share
    // a name keep their own blocks.
    std::map<QString, std::size_t> seen;
    std::vector<std::optional<std::size_t>> from;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString name = table.cell(row, 0);
        from.push_back(matchSection(name, seen[name]++));
    }
    std::vector<Section> sections;
    std::optional<std::size_t> current;
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from[row]) {
            sections.push_back(std::move(doc->sectionList[*from[row]]));
            if (currentSection == from[row]) {
                current = row;
            }
        } else {
            sections.emplace_back(std::vector<Block>{}, text(table.cell(static_cast<int>(row), 0)));
        }
    }
    doc->sectionList = std::move(sections);
    currentSection = current;
}

void DocumentWindow::updateBlocks(std::size_t section) {
    const BlockTableView& table = *window.blockTableView;
    std::vector<Block> blocks;
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::string lengthText = text(table.cell(row, 1));
        const std::optional<double> length = parseFiniteNumber(lengthText);
        if (!length) {
            throw Error("The block length " + lengthText + " is not a number.");
        }
        const QString chord = table.cell(row, 0);
        const QString notes = table.cell(row, 2);
        blocks.emplace_back(
            *length, chord.isEmpty() ? nullptr : chordOfEntry(entryOfChord(chord)),
            notes.isEmpty() ? std::nullopt : std::optional<std::string>(text(notes)));
    }
    doc->sectionList.at(section).blockList = std::move(blocks);
}

void DocumentWindow::storeShownBlocks() {
    if (currentSection && *currentSection < doc->sectionList.size()) {
        updateBlocks(*currentSection);
    }
}

void DocumentWindow::updateDocument() {
    // What can fail is read first, so that a failure leaves the model as it was.
    std::vector<ChordPtr> chords = readChordTable();

    doc->title = text(window.titleLineEdit->text());
    doc->subtitle = optionalText(window.subtitleLineEdit);
    doc->composer = optionalText(window.composerLineEdit);
    doc->arranger = optionalText(window.arrangerLineEdit);
    doc->tempo = optionalText(window.tempoLineEdit);
    if (const int beats = window.timeSignatureSpinBox->value(); beats != 0) {
        doc->timeSignature = beats;
    }
    if (const PageSize* size = lookup(pageSizeDict, text(pageSizeSelected))) {
        style.pageSize = *size;
    }
    if (const double* unit = lookup(unitDict, text(unitSelected))) {
        style.unit = *unit;
    }

    QStringList refused;
    const auto readNumber = [&refused](const QLineEdit* field, const QString& what, double& value) {
        const QString entered = field->text();
        if (entered.isEmpty()) {
            return;
        }
        if (const std::optional<double> number = parseFiniteNumber(text(entered))) {
            value = *number;
        } else {
            refused << QString("%1: \u201C%2\u201D").arg(what, entered);
        }
    };
    readNumber(window.leftMarginLineEdit, "Left margin", style.leftMargin);
    readNumber(window.rightMarginLineEdit, "Right margin", style.rightMargin);
    readNumber(window.topMarginLineEdit, "Top margin", style.topMargin);
    readNumber(window.bottomMarginLineEdit, "Bottom margin", style.bottomMargin);
    if (const double spacing = window.lineSpacingDoubleSpinBox->value(); spacing != 0) {
        style.lineSpacing = spacing;
    }

    // The beat width must leave room for two bars across the frame the renderer draws in.
    const QString beatText = window.beatWidthLineEdit->text();
    if (!beatText.isEmpty()) {
        const std::optional<double> beat = parseFiniteNumber(text(beatText));
        if (!beat || *beat <= 0) {
            refused << QString("Beat width: \u201C%1\u201D (a number above zero)").arg(beatText);
        } else {
            const double frame = style.pageSize.width - (style.leftMargin + style.rightMargin) * mm;
            const int beats = doc->timeSignature;
            if (beats > 0 && frame < *beat * 2 * beats * style.unit) {
                QMessageBox::warning(
                    this, "Out of range",
                    QString("Beat width is out of range. It can be a maximum of %1.")
                        .arg(qt(formatNumber(frame / (2 * beats * style.unit)))));
            } else {
                style.unitWidth = *beat;
            }
        }
    }
    if (!refused.isEmpty()) {
        warn("Not a number",
             "These page settings are not numbers and keep their values:", refused.join("\n"));
    }

    doc->chordList = std::move(chords);
    updateSections();
    storeShownBlocks();
    style.font = style.useIncludedFont ? "FreeSans" : "HelveticaNeue";
}

void DocumentWindow::blockSectionClickedAction(const QString& sectionText) {
    guarded([&] {
        if (!sectionText.isEmpty()) {
            storeShownBlocks();
        }
    });
}

void DocumentWindow::blockSectionChangedAction(int) {
    guarded([this] {
        // The rows shown belong to the section being left, dragged into a new order or not.
        storeShownBlocks();
        const QString name = window.blockSectionComboBox->currentText();
        if (name.isEmpty()) {
            currentSection.reset();
            return;
        }
        currentSection = sectionIndex(name);
        if (currentSection) {
            window.blockTableView->populate(doc->sectionList[*currentSection].blockList);
        }
    });
}

// ---- Files ------------------------------------------------------------------------------------

QString DocumentWindow::getPath(const QString& value) const {
    const QString path = gui::settings().value(value).toString();
    return path.isEmpty() ? QDir::homePath() : path;
}

void DocumentWindow::setPath(const QString& value, const QString& fullpath) {
    const int slash = fullpath.lastIndexOf('/');
    gui::settings().setValue(value, slash < 0    ? QString()
                                    : slash == 0 ? QString("/")
                                                 : fullpath.left(slash));
}

std::optional<QString> DocumentWindow::askSavePath(const QString& directory) {
    const QString path = QFileDialog::getSaveFileName(window.tabWidget, "Save file", directory,
                                                      saveFilter, nullptr, fileDialogOptions);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool DocumentWindow::saveWarning() {
    try {
        updateDocument();
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn("Something went wrong", "The form could not be read.", error.what());
    }
    if (*doc == lastDoc) {
        return true;
    }
    const int answer = UnsavedMessageBox().exec();
    if (answer == QMessageBox::Discard) {
        return true;
    }
    if (answer != QMessageBox::Save) {
        return false;
    }
    // Never over a macro file: ask for a path instead.
    QString path;
    const bool asked = !currentFilePath || isMacroFile(*currentFilePath);
    if (asked) {
        const std::optional<QString> chosen = askSavePath(QDir::homePath());
        if (!chosen) {
            return false;
        }
        path = *chosen;
    } else {
        path = *currentFilePath;
    }
    if (!writeDocument(path)) {
        return false;
    }
    if (asked) {
        currentFilePath = path;
    }
    return true;
}

void DocumentWindow::openFile(const QString& filePath) {
    // The readers leave the document as it was when they fail; only a good read is recorded.
    if (isMacroFile(filePath)) {
        doc->loadMacro(text(filePath));
    } else {
        doc->loadXML(text(filePath));
    }
    currentFilePath = filePath;
    lastDoc = *doc;
    setPath("workingPath", filePath);
    UIInitDocument();
    updatePreview();
}

bool DocumentWindow::writeDocument(const QString& filePath) {
    if (isMacroFile(filePath)) {
        warn("Macro files cannot be written", "The document was not saved.",
             "Quillbar reads macro files but cannot write them. Please choose a .qbml file.");
        return false;
    }
    try {
        doc->saveXML(text(filePath));
    } catch (const std::exception& error) {
        warn("Save failed", "The document could not be saved.", error.what());
        return false;
    }
    return true;
}

bool DocumentWindow::saveFile(const QString& filePath) {
    if (!writeDocument(filePath)) {
        return false;
    }
    currentFilePath = filePath;
    lastDoc = *doc;
    setPath("workingPath", filePath);
    updateTitleBar();
    return true;
}

void DocumentWindow::updatePreview() {
    QString reason;
    try {
        const std::string pdf = renderer->stream();
        currentPreview = QByteArray(pdf.data(), static_cast<int>(pdf.size()));
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (currentPreview) {
        try {
            window.pdfArea->update(*currentPreview);
        } catch (const std::exception& error) {
            reason = error.what();
        }
    }
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, "Preview failed", "Could not update the preview.",
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.setInformativeText(reason);
        box.exec();
    }
}

void DocumentWindow::menuFileNewAction() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        auto fresh = std::make_unique<Document>();
        renderer = std::make_unique<Renderer>(*fresh, style);
        doc = std::move(fresh);
        lastDoc = *doc;
        currentFilePath.reset();
        UIInitDocument();
        updatePreview();
    });
}

void DocumentWindow::menuFileOpenAction() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        const QString path =
            QFileDialog::getOpenFileName(window.tabWidget, "Open file", getPath("workingPath"),
                                         openFilter, nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        try {
            openFile(path);
        } catch (const std::exception&) {
            UnreadableMessageBox().exec();
        }
    });
}

void DocumentWindow::menuFileSaveAction() {
    guarded([this] {
        updateDocument();
        if (currentFilePath && !isMacroFile(*currentFilePath)) {
            saveFile(*currentFilePath);
        } else if (const std::optional<QString> path = askSavePath(getPath("workingPath"))) {
            saveFile(*path);
        }
    });
}

void DocumentWindow::menuFileSaveAsAction() {
    guarded([this] {
        updateDocument();
        if (const std::optional<QString> path = askSavePath(getPath("workingPath"))) {
            saveFile(*path);
        }
    });
}

void DocumentWindow::menuFileSavePDFAction() {
    guarded([this] {
        updateDocument();
        updatePreview();
        const QString path =
            QFileDialog::getSaveFileName(window.tabWidget, "Save file", getPath("lastExportPath"),
                                         pdfFilter, nullptr, fileDialogOptions);
        if (path.isEmpty()) {
            return;
        }
        try {
            renderer->savePDF(std::filesystem::path(text(path)));
        } catch (const std::exception& error) {
            warn("Export failed", "The chart could not be exported.", error.what());
            return;
        }
        setPath("lastExportPath", path);
    });
}

void DocumentWindow::menuFilePrintAction() {}

void DocumentWindow::menuFileCloseAction() {
    saveWarning();
}

void DocumentWindow::menuFileAboutAction() {
    AboutDialog about(this);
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

void DocumentWindow::menuEditUndoAction() {
    editFocusedWidget("undo");
}
void DocumentWindow::menuEditRedoAction() {
    editFocusedWidget("redo");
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

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (saveWarning()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Chord, section and block editing ---------------------------------------------------------

void DocumentWindow::clearChordLineEdits() {
    for (QLineEdit* field :
         {window.chordNameLineEdit, window.guitarVoicingLineEdit, window.pianoVoicingLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::clearSectionLineEdits() {
    window.sectionNameLineEdit->clear();
    window.sectionNameLineEdit->repaint();
}

void DocumentWindow::clearBlockLineEdits() {
    for (QLineEdit* field : {window.blockLengthLineEdit, window.blockNotesLineEdit}) {
        field->clear();
        field->repaint();
    }
}

void DocumentWindow::chordClickedAction(const QModelIndex& index) {
    const ChordTableView& table = *window.chordTableView;
    window.chordNameLineEdit->setText(table.cell(index.row(), 0));
    window.guitarVoicingLineEdit->setText(table.cell(index.row(), 1));
    window.pianoVoicingLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::sectionClickedAction(const QModelIndex& index) {
    const QString name = window.sectionTableView->cell(index.row(), 0);
    window.sectionNameLineEdit->setText(name);
    if (!name.isEmpty()) {
        const int entry = window.blockSectionComboBox->findText(name);
        if (entry >= 0) {
            window.blockSectionComboBox->setCurrentIndex(entry);
        }
    }
}

void DocumentWindow::blockClickedAction(const QModelIndex& index) {
    const BlockTableView& table = *window.blockTableView;
    const QString chord = table.cell(index.row(), 0);
    window.blockChordComboBox->setCurrentIndex(chord.isEmpty() ? 0 : entryOfChord(chord));
    window.blockLengthLineEdit->setText(table.cell(index.row(), 1));
    window.blockNotesLineEdit->setText(table.cell(index.row(), 2));
}

void DocumentWindow::guitarVoicingAction() {
    GuitarDialog dialog(this);
    const std::optional<QString> voicing = dialog.getVoicing();
    if (voicing && !voicing->isEmpty()) {
        window.guitarVoicingLineEdit->setText(*voicing);
    }
}

bool DocumentWindow::applyVoicings(Chord& chord) {
    const QString guitar = window.guitarVoicingLineEdit->text();
    const QString piano = window.pianoVoicingLineEdit->text();
    if (guitar.isEmpty() && piano.isEmpty()) {
        return true;
    }
    bool set = false;
    if (!guitar.isEmpty()) {
        try {
            VoicingList marks = parseFingering(text(guitar), "guitar");
            // Six characters taken one a string may hold commas, which the chord table and the
            // file cannot show again.
            for (const std::string& mark : marks) {
                if (mark.find(',') != std::string::npos) {
                    throw VoicingError("A guitar mark holds a comma.");
                }
            }
            chord.voicings.set("guitar", std::move(marks));
            set = true;
        } catch (const VoicingError&) {
            VoicingWarningMessageBox().exec();
        }
    }
    if (!piano.isEmpty()) {
        chord.voicings.set("piano", parseFingering(text(piano), "piano"));
        set = true;
    }
    return set;
}

void DocumentWindow::addChordAction() {
    guarded([this] {
        updateChords();
        const std::string name = parseName(text(window.chordNameLineEdit->text()));
        if (name.empty()) {
            ChordNameWarningMessageBox().exec();
            return;
        }
        auto chord = std::make_shared<Chord>(name);
        if (!applyVoicings(*chord)) {
            return;
        }
        doc->chordList.push_back(std::move(chord));
        window.chordTableView->populate(doc->chordList);
        clearChordLineEdits();
        updateChordDict();
    });
}

void DocumentWindow::updateChordAction() {
    guarded([this] {
        const std::optional<int> row = window.chordTableView->selectedRow();
        if (!row) {
            return;
        }
        updateChords();
        storeShownBlocks();
        ChordPtr& chord = doc->chordList.at(static_cast<std::size_t>(*row));
        const std::string oldName = chord->name;
        const std::string newName = parseName(text(window.chordNameLineEdit->text()));
        if (newName.empty()) {
            ChordNameWarningMessageBox().exec();
            return;
        }
        Chord edited = *chord;
        edited.name = newName;
        if (!applyVoicings(edited)) {
            return;
        }
        *chord = std::move(edited);
        updateChordDict();
        window.chordTableView->populate(doc->chordList);
        for (Section& section : doc->sectionList) {
            for (Block& block : section.blockList) {
                if (block.chord && block.chord->name == oldName) {
                    block.chord->name = newName;
                }
            }
        }
        if (currentSection && !doc->sectionList[*currentSection].blockList.empty()) {
            window.blockTableView->populate(doc->sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
    });
}

void DocumentWindow::removeChordAction() {
    guarded([this] {
        const std::optional<int> row = window.chordTableView->selectedRow();
        if (!row) {
            return;
        }
        updateChords();
        storeShownBlocks();
        const auto at = doc->chordList.begin() + *row;
        const std::string name = (*at)->name;
        doc->chordList.erase(at);
        window.chordTableView->populate(doc->chordList);
        for (Section& section : doc->sectionList) {
            for (Block& block : section.blockList) {
                if (block.chord && block.chord->name == name) {
                    block.chord = nullptr;
                }
            }
        }
        if (currentSection) {
            window.blockTableView->populate(doc->sectionList[*currentSection].blockList);
        }
        clearChordLineEdits();
        updateChordDict();
    });
}

namespace {

bool nameTaken(const std::vector<Section>& sections, const std::string& name) {
    return std::any_of(sections.begin(), sections.end(),
                       [&name](const Section& section) { return section.name == name; });
}

}  // namespace

void DocumentWindow::addSectionAction() {
    guarded([this] {
        updateSections();
        const std::string name = text(window.sectionNameLineEdit->text());
        if (name.empty() || nameTaken(doc->sectionList, name)) {
            SectionNameWarningMessageBox().exec();
            return;
        }
        doc->sectionList.emplace_back(std::vector<Block>{}, name);
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

void DocumentWindow::updateSectionAction() {
    guarded([this] {
        const std::optional<int> row = window.sectionTableView->selectedRow();
        if (!row) {
            return;
        }
        updateSections();
        const std::string name = text(window.sectionNameLineEdit->text());
        if (name.empty() || nameTaken(doc->sectionList, name)) {
            SectionNameWarningMessageBox().exec();
            return;
        }
        doc->sectionList.at(static_cast<std::size_t>(*row)).name = name;
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

void DocumentWindow::removeSectionAction() {
    guarded([this] {
        const std::optional<int> row = window.sectionTableView->selectedRow();
        if (!row) {
            return;
        }
        updateSections();
        const auto removed = static_cast<std::size_t>(*row);
        doc->sectionList.erase(doc->sectionList.begin() + *row);
        if (currentSection == removed) {
            currentSection.reset();
        } else if (currentSection && *currentSection > removed) {
            --*currentSection;
        }
        window.sectionTableView->populate(doc->sectionList);
        clearSectionLineEdits();
        updateSectionDict();
    });
}

std::optional<double> DocumentWindow::readBlockLength() {
    const std::optional<double> length =
        parseFiniteNumber(text(window.blockLengthLineEdit->text()));
    if (!length || *length <= 0) {
        LengthWarningMessageBox().exec();
        return std::nullopt;
    }
    return length;
}

Block DocumentWindow::blockFromFields(double length) const {
    return Block(length, chordOfEntry(window.blockChordComboBox->currentIndex()),
                 text(window.blockNotesLineEdit->text()));
}

void DocumentWindow::addBlockAction() {
    guarded([this] {
        if (!currentSection) {
            return;
        }
        updateBlocks(*currentSection);
        const std::optional<double> length = readBlockLength();
        if (!length) {
            return;
        }
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.push_back(blockFromFields(*length));
        window.blockTableView->populate(blocks);
        clearBlockLineEdits();
    });
}

void DocumentWindow::updateBlockAction() {
    guarded([this] {
        const std::optional<int> row = window.blockTableView->selectedRow();
        if (!currentSection || !row) {
            return;
        }
        updateBlocks(*currentSection);
        const std::optional<double> length = readBlockLength();
        if (!length) {
            return;
        }
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.at(static_cast<std::size_t>(*row)) = blockFromFields(*length);
        window.blockTableView->populate(blocks);
        clearBlockLineEdits();
    });
}

void DocumentWindow::removeBlockAction() {
    guarded([this] {
        const std::optional<int> row = window.blockTableView->selectedRow();
        if (!currentSection || !row) {
            return;
        }
        updateBlocks(*currentSection);
        auto& blocks = doc->sectionList[*currentSection].blockList;
        blocks.erase(blocks.begin() + *row);
        window.blockTableView->populate(blocks);
    });
}

}  // namespace quillbar

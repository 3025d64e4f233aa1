#pragma once

// The editor's one window: a view of its editing model. Every edit in the form becomes a step of
// the model's history as it is made (typing in a field is one step once the field is left); undo
// and redo refill the form from the model; every change of the model refreshes the preview in the
// background. The explicit actions (Add, Update, Generate, Save...) still read the whole form back
// and report refused input in message boxes. No exception leaves a handler.
//
// The window's code is split by concern: document_window.cpp (construction, menus, keys),
// window_form.cpp (form and model), window_items.cpp (chord, section and block editing),
// window_files.cpp (file actions), window_preview.cpp (the live preview) and window_names.cpp
// (how the chart shows chord names).

#include <QFileDialog>
#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/renderer.h"
#include "chart/style.h"
#include "common/error.h"
#include "document/document.h"
#include "document/edits.h"
#include "document/parsers.h"
#include "editor/dialogs.h"
#include "editor/editing_model.h"
#include "editor/preview_controller.h"
#include "editor/recent_files.h"
#include "formats/formats.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class TransportBar;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
  public:
    DocumentWindow(Document doc, Style style, std::optional<QString> filename,
                   QWidget* parent = nullptr);
    ~DocumentWindow() override;

    // The editing state. Every change of the document or style is one of its named steps.
    EditingModel& model() { return model_; }
    const EditingModel& model() const { return model_; }
    // The form's widgets, for whatever acts on the window as a user does (the tests).
    Ui::MainWindow& form() { return *ui; }
    // The preview of the chart: its delay, revisions and background render.
    PreviewController& previewController() { return *preview; }
    // Playback: the transport bar, its player and the preview's cursor.
    TransportBar& transport() { return *transport_; }
    // The PDF bytes of the last successful render: of the chart shown, which is made after its
    // pages in view (waited for here when it is still to come).
    const std::optional<QByteArray>& lastPreview() const;
    // The section the block table shows, as its place in the section list.
    std::optional<std::size_t> shownSection() const { return currentSection; }
    const QString& selectedPageSize() const { return pageSizeSelected; }
    const QString& selectedUnit() const { return unitSelected; }
    const RecentFiles& recentDocuments() const { return recentFiles; }
    // Options of every file dialog; tests ask for Qt's own dialogs.
    void setFileDialogOptions(QFileDialog::Options options) { fileDialogOptions = options; }

    // Reads the form back and, if the document has unsaved changes, asks whether to save them;
    // false when the user cancels (or a save fails).
    bool saveWarning();

  public slots:
    void tabBarUpdateAction(int index);
    void pageSizeAction(int index);
    void unitAction(int index);
    void includedFontAction();
    void generateAction();

    void menuFileNewAction();
    void menuFileOpenAction();
    void menuFileSaveAction();
    void menuFileSaveAsAction();
    void menuFileSavePDFAction();
    void menuFileExportPNGAction();
    void menuFileExportSVGAction();
    void menuFileExportChordProAction();
    void menuFilePrintAction();
    void menuFileCloseAction();
    void menuFileAboutAction();
    void menuEditUndoAction();
    void menuEditRedoAction();
    void menuEditCutAction();
    void menuEditCopyAction();
    void menuEditPasteAction();
    void menuEditTransposeAction();
    // Opens the song of an irealb:// link on the clipboard, picked from a list when it holds
    // several (window_ireal.cpp).
    void menuEditPasteIRealLinkAction();

    void blockSectionClickedAction(const QString& text);
    void blockSectionChangedAction(int index);

    void chordClickedAction(const QModelIndex& index);
    void sectionClickedAction(const QModelIndex& index);
    void blockClickedAction(const QModelIndex& index);
    void guitarVoicingAction();
    // Fills both voicing fields from the built-in table for the chord name typed; the chord
    // selected in the table, when it is the one named, takes them as one step of the history.
    void suggestVoicingAction();
    void addChordAction();
    void updateChordAction();
    void removeChordAction();
    void addSectionAction();
    void updateSectionAction();
    void removeSectionAction();
    void addBlockAction();
    void updateBlockAction();
    void removeBlockAction();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    EditingModel model_;
    std::unique_ptr<Ui::MainWindow> ui;  // the main form
    std::unique_ptr<Renderer> renderer;
    std::optional<std::size_t> currentSection;
    // The chord picker's entries in order; the first, "None", stands for no chord.
    std::vector<std::pair<QString, ChordPtr>> chordDict;
    // The section picker's entries: each name once, in the order of first appearance.
    std::vector<QString> sectionDict;
    QString pageSizeSelected;
    QString unitSelected;
    std::optional<QByteArray> currentPreview;
    QFileDialog::Options fileDialogOptions;

    void UIFileLoader();
    void UIInitStyle();
    void UIInitDocument();
    void updateTitleBar();

    void updateChordDict();
    // The Song tab's key picker ("none" and the 30 keys) and capo spin box.
    void fillKeyPicker();
    void showKeyAndCapo(const Document& doc);
    std::optional<music::Key> selectedKey() const;
    std::optional<int> selectedCapo() const;
    void updateSectionDict();
    // Read the tables back into `doc`, in the order their rows were dragged to.
    void updateChords(Document& doc) const;
    // The place of the `occurrence`-th section (from 0) named `nameToMatch`; nothing when a new
    // section of that name is wanted.
    std::optional<std::size_t> matchSection(const QString& nameToMatch,
                                            std::size_t occurrence = 0) const;
    void updateSections(Document& doc);
    void updateBlocks(Document& doc, std::size_t section) const;
    // Reads the whole form into the document and style.
    void updateDocument(Document& doc, Style& style);

    QString getPath(const QString& value) const;
    void setPath(const QString& value, const QString& fullpath);
    void openFile(const QString& filePath);  // throws Error; the window is unchanged then
    // A song read from a file (`path`) or the clipboard (none) as the document being edited; the
    // notes of its import are said in a box naming `source`. Bars too wide for the page narrow
    // the beat width, as a step of the history; the sentence that says so is returned.
    QString openSong(ReadResult song, const std::optional<QString>& path, const QString& source);
    // The song to open of those read: the only one, or the one picked from the list of a
    // playlist; nothing when the list is cancelled (window_ireal.cpp).
    std::optional<std::size_t> chooseSong(const SongList& songs, const QString& source);
    // Connects Edit ▸ Paste iReal Pro Link (window_ireal.cpp).
    void bindIRealActions();
    // Opens the file, or says in a box that it cannot be opened.
    void openOrReport(const QString& filePath);
    bool saveFile(const QString& filePath);
    // Writes the document as XML, or says why it cannot; records nothing.
    bool writeDocument(const QString& filePath);
    void updatePreview();

    // The editing model and the form.
    void readForm();  // updateDocument as one step of the history
    void bindForm();
    void bindModel();
    void refillForm();
    void checkBeatWidth();
    // Why a beat width leaves no room for two bars across the frame, or nothing when it does.
    QString beatWidthOutOfRange(double beat) const;
    void checkItemFields();
    void revertField(const QString& name, int mergeKey, double Style::*member);
    // Marks a field whose text is refused, saying why in the status bar; no reason clears it.
    void markField(QWidget* field, const QString& reason);
    void updateUndoActions();

    // The preview follows the model: every change is rendered in the background.
    std::unique_ptr<PreviewController> preview;
    void bindPreview();
    QString previewFailure;  // the reason the last live render failed, shown in the status bar

    // Playback (window_transport.cpp).
    TransportBar* transport_ = nullptr;
    void bindTransport();

    RecentFiles recentFiles;
    void updateRecentMenu();
    void openRecent(const QString& path);
    void restoreWindowState();
    void saveWindowState();

    void clearChordLineEdits();
    void clearSectionLineEdits();
    void clearBlockLineEdits();

    // The form: the marks of the block selected in the Blocks tab, the own beats to the bar of
    // the section selected in the Sections tab; each change is a step of its own.
    void bindMarks();
    void showMarks();
    void showSectionTimeSignature();
    // The selected block as (section, block) places, while the table shows one.
    std::optional<std::pair<std::size_t, std::size_t>> selectedBlock() const;
    template <typename Change>
    void editMarks(const QString& name, int mergeKey, Change&& change);

    // View ▸ Chord Names (window_names.cpp): the choice kept in the settings, a view setting of
    // the model and no step of its history; what the names needed said in the status bar.
    void bindChordNames();
    void chooseChordNames(music::NameStyle names, CapoNames capoNames);
    void sayChordNameNotes();
    QString chordNameNotes_;

    // Runs a handler's work, reporting whatever it throws.
    template <typename Work>
    void guarded(Work&& work);
    // Runs `edit(document, style)` as one step of the model's history, reporting what it throws
    // (a refused edit changes nothing and records nothing). True when the edit went through.
    template <typename Edit>
    bool editStep(const QString& name, Edit&& edit);
    // Applies a live edit of one field to the model (nothing while the form is being refilled).
    template <typename Change>
    void fieldEdit(const QString& name, int mergeKey, Change&& change);
    bool refilling_ = false;
    QSet<QWidget*> invalidFields_;
    QString fieldMessage_;
    std::vector<ChordPtr> readChordTable() const;
    std::optional<std::size_t> sectionIndex(const QString& name) const;
    ChordPtr chordOfEntry(int entry) const;
    int entryOfChord(const QString& name) const;
    bool applyVoicings(Chord& chord);
    // The chord the chord fields describe; throws the error of a refused name or voicing.
    std::optional<Chord> chordFromFields();
    // The block the block fields describe; throws the error of a refused length.
    Block blockFromFields() const;
    // Reads the rows the block table shows back into `doc`.
    void storeShownBlocks(Document& doc) const;
    std::optional<QString> askSavePath(const QString& directory);
    // File ▸ Export of the chart, the dialog offering the format of this id first.
    void exportChartAs(const char* formatId);
    void warn(const QString& title, const QString& text, const QString& reason = {});
    void inform(const QString& title, const QString& text, const QString& details);
    // Voicing fields filled by Suggest follow its step through undo and redo, as long as they
    // still show what it put or found there.
    struct SuggestedFields {
        const QUndoCommand* step = nullptr;
        int index = 0;  // the history's index once the step was made
        QString name;
        QString before[2];  // guitar, piano
        QString after[2];
    };
    std::optional<SuggestedFields> suggested_;
    void followSuggestion();
    // What a file opened before the window was on screen has to say, said once it is.
    std::function<void()> afterShown_;
    void editFocusedWidget(const char* operation);
};

template <typename Work>
inline void DocumentWindow::guarded(Work&& work) {
    try {
        work();
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const edits::ChordNameError&) {
        ChordNameWarningMessageBox().exec();
    } catch (const edits::SectionNameError&) {
        SectionNameWarningMessageBox().exec();
    } catch (const edits::BlockLengthError&) {
        LengthWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn("Something went wrong", "The action could not be completed.", error.what());
    }
}

template <typename Change>
inline void DocumentWindow::fieldEdit(const QString& name, int mergeKey, Change&& change) {
    if (refilling_) {
        return;
    }
    guarded([&] { model_.apply(name, change, mergeKey); });
}

template <typename Edit>
inline bool DocumentWindow::editStep(const QString& name, Edit&& edit) {
    bool done = false;
    guarded([&] {
        model_.apply(name, edit);
        done = true;
    });
    return done;
}

}  // namespace quillbar

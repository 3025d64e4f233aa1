#pragma once

// The editor's one window. While the user works the form is the master copy: the window reads
// the whole form back into the document and style before anything needs the model, and each
// editing action reads back the table it changes, changes the model, and refills the table.
// No exception leaves a handler: failures are reported in message boxes.

#include <QFileDialog>
#include <QMainWindow>
#include <memory>
#include <optional>
#include <vector>

#include "chart/renderer.h"
#include "chart/style.h"
#include "document/document.h"
#include "ui_mainwindow.h"

namespace quillbar {

class DocumentWindow : public QMainWindow {
    Q_OBJECT
  public:
    DocumentWindow(Document doc, Style style, std::optional<QString> filename,
                   QWidget* parent = nullptr);
    ~DocumentWindow() override;

    std::unique_ptr<Document> doc;
    Style style;
    std::unique_ptr<Renderer> renderer;
    Document lastDoc;  // the saved snapshot
    std::optional<QString> currentFilePath;
    Ui::MainWindow window;  // the main form
    // The section the block table shows, as its place in the section list.
    std::optional<std::size_t> currentSection;
    // The chord picker's entries in order; the first, "None", stands for no chord.
    std::vector<std::pair<QString, ChordPtr>> chordDict;
    // The section picker's entries: each name once, in the order of first appearance.
    std::vector<QString> sectionDict;
    QString pageSizeSelected;
    QString unitSelected;
    std::optional<QByteArray> currentPreview;
    // Options of every file dialog; tests ask for Qt's own dialogs.
    QFileDialog::Options fileDialogOptions;

    void UIFileLoader();
    void UIInitStyle();
    void UIInitDocument();
    void updateTitleBar();

    void updateChordDict();
    void updateSectionDict();
    void updateChords();
    // The place of the `occurrence`-th section (from 0) named `nameToMatch`; nothing when a new
    // section of that name is wanted.
    std::optional<std::size_t> matchSection(const QString& nameToMatch,
                                            std::size_t occurrence = 0) const;
    void updateSections();
    void updateBlocks(std::size_t section);
    void updateDocument();

    QString getPath(const QString& value) const;
    void setPath(const QString& value, const QString& fullpath);
    bool saveWarning();
    void openFile(const QString& filePath);  // throws Error; the window is unchanged then
    bool saveFile(const QString& filePath);
    // Writes the document as XML, or says why it cannot; records nothing.
    bool writeDocument(const QString& filePath);
    void updatePreview();

    void clearChordLineEdits();
    void clearSectionLineEdits();
    void clearBlockLineEdits();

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
    void menuFilePrintAction();
    void menuFileCloseAction();
    void menuFileAboutAction();
    void menuEditUndoAction();
    void menuEditRedoAction();
    void menuEditCutAction();
    void menuEditCopyAction();
    void menuEditPasteAction();

    void blockSectionClickedAction(const QString& text);
    void blockSectionChangedAction(int index);

    void chordClickedAction(const QModelIndex& index);
    void sectionClickedAction(const QModelIndex& index);
    void blockClickedAction(const QModelIndex& index);
    void guitarVoicingAction();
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

  private:
    // Runs a handler's work, reporting whatever it throws.
    template <typename Work>
    void guarded(Work&& work);
    std::vector<ChordPtr> readChordTable() const;
    std::optional<std::size_t> sectionIndex(const QString& name) const;
    ChordPtr chordOfEntry(int entry) const;
    int entryOfChord(const QString& name) const;
    bool applyVoicings(Chord& chord);
    std::optional<double> readBlockLength();
    Block blockFromFields(double length) const;
    void storeShownBlocks();
    std::optional<QString> askSavePath(const QString& directory);
    void warn(const QString& title, const QString& text, const QString& reason = {});
    void editFocusedWidget(const char* operation);
};

}  // namespace quillbar

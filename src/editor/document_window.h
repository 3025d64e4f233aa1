#pragma once

// The editor's one window: a view of its editing model, built of rooms. Each room owns some of the
// form's widgets and turns what the user does with them into the model's named steps:
//
//   SongFields      the Song tab                  song_fields.h
//   PageSettings    the Page tab                  page_settings.h
//   ChordEditor     the Chords tab                chord_editor.h
//   SectionEditor   the Sections tab              section_editor.h
//   BlockEditor     the Blocks tab and its marks  block_editor.h, block_marks.h
//   DocumentFiles   New, Open, Save, iReal Pro    document_files.h
//   ChartExport     Export and Print              chart_export.h
//   ChordNamesMenu  View ▸ Chord Names            chord_names_menu.h
//   PreviewPane     the live preview              preview_pane.h
//   TransportBar    playback and its cursor       transport_bar.h
//
// What they share (the model, the status bar, boxes over the window, marked fields) is room.h;
// the tables are item models over the model (tables.h).
//
// The window itself keeps construction, the menus (one table of actions and their handlers, whose
// keys win over a text field's), the Edit menu's undo, redo and clipboard, Transpose, the title bar
// and the status bar. Undo and redo refill every room from the model; reading the whole form
// (a tab click, Generate, Save, Export and the unsaved-changes check) is one step, "Edit Form".

#include <QFileDialog>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "editor/editing_model.h"
#include "editor/preview_controller.h"
#include "editor/recent_files.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class BlockEditor;
class ChartExport;
class ChordEditor;
class ChordNamesMenu;
class DocumentFiles;
class FieldMarks;
class PageSettings;
class PreviewPane;
class SectionEditor;
class SongFields;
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
    PreviewController& previewController();
    // Playback: the transport bar, its player and the preview's cursor.
    TransportBar& transport() { return *transport_; }
    // The PDF bytes of the last successful render.
    const std::optional<QByteArray>& lastPreview() const;
    // The section the block table shows, as its place in the section list.
    std::optional<std::size_t> shownSection() const;
    const QString& selectedPageSize() const;
    const QString& selectedUnit() const;
    const RecentFiles& recentDocuments() const;
    // Options of every file dialog; tests ask for Qt's own dialogs.
    void setFileDialogOptions(QFileDialog::Options options);

    // Reads the form back and, if the document has unsaved changes, asks whether to save them;
    // false when the user cancels (or a save fails).
    bool saveWarning();
    // A click on a tab, whichever: reads the whole form into the model.
    void tabBarUpdateAction(int index);
    // Generate: reads the whole form, then renders the preview at once.
    void generateAction();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // One entry of the menus: the action, its keys, and what it does.
    struct MenuAction {
        QAction* action;
        QList<QKeySequence> keys;
        std::function<void()> handler;
        // Its keys win over those a text field or spin box would take for itself.
        bool winsInFields;
    };
    std::vector<MenuAction> menuActions();
    void bindMenus();
    void polishTabs();
    void bindModel();

    // The whole form into the model, as one step ("Edit Form").
    void readForm();
    // Every room shows the model again (undo, redo, New, Open).
    void refillForm();
    void updateTitleBar();
    void updateUndoActions();
    void undo();
    void redo();
    void editFocusedWidget(const char* operation);
    void transpose();
    void restoreWindowState();
    void saveWindowState();

    EditingModel model_;
    std::unique_ptr<Ui::MainWindow> ui;  // the main form
    // The rooms go before the model and the widgets they work on.
    std::unique_ptr<FieldMarks> fieldMarks_;
    std::unique_ptr<SongFields> song_;
    std::unique_ptr<PageSettings> page_;
    std::unique_ptr<ChordEditor> chords_;
    std::unique_ptr<SectionEditor> sections_;
    std::unique_ptr<BlockEditor> blocks_;
    std::unique_ptr<ChordNamesMenu> chordNames_;
    std::unique_ptr<PreviewPane> preview_;
    std::unique_ptr<DocumentFiles> files_;
    std::unique_ptr<ChartExport> export_;
    TransportBar* transport_ = nullptr;  // a tool bar of the window
    // The actions whose keys win over a text field's, from the table of menu actions.
    QList<QAction*> windowKeys_;
};

}  // namespace quillbar

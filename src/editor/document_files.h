#pragma once

// The document and its file: New, Open (any format the table reads; a playlist's song picked from
// its list; what an import could not keep said in a box), Open Recent, Save and Save As (the
// editor's own format only, never over an imported file), Close, the unsaved-changes check that
// guards them, and Edit ▸ Paste iReal Pro Link, which opens a song from the clipboard.

#include <QFileDialog>
#include <QMenu>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "editor/recent_files.h"
#include "editor/room.h"
#include "formats/formats.h"

namespace Ui {
class MainWindow;
}

namespace quillbar {

class DocumentFiles : public Room {
    Q_OBJECT
  public:
    struct Widgets {
        QWidget* dialogParent;  // the parent of the file dialogs
        QMenu* recent;          // File ▸ Open Recent
    };
    static Widgets of(Ui::MainWindow& form);

    // What the window does around the files.
    struct Hooks {
        // Reads the whole form into the model, as one step, before the document is checked.
        std::function<void()> readForm;
        // The model holds another document: the form shows it and the preview renders it.
        std::function<void()> showDocument;
    };

    // Takes the recent documents that no longer exist off their list, saying so.
    DocumentFiles(const Widgets& widgets, Hooks hooks, EditingModel& model, QStatusBar& status,
                  QObject* parent = nullptr);

    const RecentFiles& recent() const { return recent_; }
    // Options of every file dialog; tests ask for Qt's own dialogs.
    void setDialogOptions(QFileDialog::Options options) { dialogOptions_ = options; }
    QFileDialog::Options dialogOptions() const { return dialogOptions_; }

    // Reads the form back and, if the document has unsaved changes, asks whether to save them;
    // false when the user cancels (or a save fails).
    bool saveWarning();
    // Opens the file, or says in a box that it cannot be opened.
    void open(const QString& path);

    // The actions of the File and Edit menus.
    void newDocument();
    void openDocument();
    void save();
    void saveAs();
    void close();
    void pasteIRealLink();

  signals:
    // The document's file changed (Open, Save As, New): the title bar names it.
    void pathChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Reads the file into the model; throws Error when it cannot, the model unchanged then.
    void openFile(const QString& path);
    // A song read from a file (`path`) or the clipboard (none) as the document being edited; the
    // notes of its import are said in a box naming `source`. Bars too wide for the page narrow
    // the beat width, as a step of the history; the sentence that says so is returned.
    QString openSong(ReadResult song, const std::optional<QString>& path, const QString& source);
    // The song to open of those read: the only one, or the one picked from the list of a
    // playlist; nothing when the list is cancelled.
    std::optional<std::size_t> chooseSong(const SongList& songs, const QString& source);
    std::optional<QString> askSavePath(const QString& directory);
    // Writes the document in the editor's format, or says why it cannot; records nothing.
    bool write(const QString& path);
    bool saveTo(const QString& path);
    void updateRecentMenu();
    void openRecent(const QString& path);

    Widgets ui_;
    Hooks hooks_;
    RecentFiles recent_;
    QFileDialog::Options dialogOptions_;
    // What a file opened before the window was on screen has to say, said once it is.
    std::function<void()> afterShown_;
};

}  // namespace quillbar

#include "editor/document_files.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <filesystem>
#include <string>
#include <utility>

#include "chart/style.h"
#include "common/text.h"
#include "editor/application.h"
#include "editor/file_dialogs.h"
#include "editor/song_picker.h"
#include "formats/ireal/ireal.h"
#include "ui_mainwindow.h"

namespace quillbar {

using file_dialogs::filterOf;

namespace {

constexpr char clipboardName[] = "the clipboard";

// Files in another program's format are imported: the editor reads them but never saves over them.
// A playlist whose name no format claims is known by its first bytes.
bool isImportedFile(const QString& path) {
    return formatToRead(text(path)) != nativeFormat();
}

// The clipboard's text, or the markup of what was copied from a web page when its text holds no
// link (the link of a copied anchor is in its markup only).
std::string clipboardLinks() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return {};
    }
    std::string plain = text(data->text());
    if (ireal::containsLinks(plain) || !data->hasHtml()) {
        return plain;
    }
    return text(data->html());
}

}  // namespace

DocumentFiles::Widgets DocumentFiles::of(Ui::MainWindow& form) {
    return {form.tabWidget, form.menuOpenRecent};
}

DocumentFiles::DocumentFiles(const Widgets& widgets, Hooks hooks, EditingModel& model,
                             QStatusBar& status, QObject* parent)
    : Room(model, status, widgets.dialogParent, parent),
      ui_(widgets),
      hooks_(std::move(hooks)),
      recent_(gui::settings()) {
    if (const QStringList gone = recent_.dropMissing(); !gone.isEmpty()) {
        say(QString("Taken off the recent documents, as they no longer exist: %1")
                .arg(gone.join(", ")),
            10000);
    }
    updateRecentMenu();
}

bool DocumentFiles::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == over() && afterShown_) {
        watched->removeEventFilter(this);
        // Once the window has been drawn, not in the middle of showing it.
        QTimer::singleShot(0, this, std::exchange(afterShown_, nullptr));
    }
    return false;
}

std::optional<QString> DocumentFiles::askSavePath(const QString& directory) {
    const QString path =
        QFileDialog::getSaveFileName(ui_.dialogParent, "Save file", directory,
                                     filterOf(nativeFormat()), nullptr, dialogOptions_);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool DocumentFiles::saveWarning() {
    try {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
    } catch (const VoicingError&) {
        VoicingWarningMessageBox().exec();
    } catch (const std::exception& error) {
        warn(over(), "Something went wrong", "The form could not be read.", error.what());
    }
    if (!model().isModified()) {
        return true;
    }
    const int answer = UnsavedMessageBox().exec();
    if (answer == QMessageBox::Discard) {
        return true;
    }
    if (answer != QMessageBox::Save) {
        return false;
    }
    // Never over an imported file: ask for a path instead.
    QString path;
    const std::optional<QString>& current = model().filePath();
    if (!current || isImportedFile(*current)) {
        const std::optional<QString> chosen = askSavePath(QDir::homePath());
        if (!chosen) {
            return false;
        }
        path = *chosen;
    } else {
        path = *current;
    }
    if (!write(path)) {
        return false;
    }
    // The file holds the document now: it is the session's file, and nothing is left unsaved.
    model().markSaved(path);
    emit pathChanged();
    return true;
}

void DocumentFiles::open(const QString& path) {
    try {
        openFile(path);
    } catch (const std::exception& error) {
        UnreadableMessageBox(QFileInfo(path).fileName(), QString::fromUtf8(error.what())).exec();
    }
}

void DocumentFiles::openFile(const QString& path) {
    // A file gives its own song alone: it is read into a fresh document, which replaces the one
    // being edited only when the whole read succeeded. A playlist of several songs gives the one
    // picked from its list, or nothing; its songs that cannot be read are left out of the list,
    // which says so.
    ReadOptions options;
    options.skipBad = true;
    SongList songs = readSongs(std::filesystem::path(text(path)), options);
    const QString name = QFileInfo(path).fileName();
    const std::optional<std::size_t> chosen = chooseSong(songs, name);
    if (!chosen) {
        return;
    }
    if (const QString note = openSong(std::move(songs.songs[*chosen]), path, name);
        !note.isEmpty()) {
        say(note, 10000);
    }
    file_dialogs::rememberFolder("workingPath", path);
    recent_.add(path);
    updateRecentMenu();
}

QString DocumentFiles::openSong(ReadResult song, const std::optional<QString>& path,
                                const QString& source) {
    QString fitNote;
    const Report report = std::move(song.report);
    model().reset(std::move(song.document), path);
    // Bars too wide for the page at the beat width (a playlist's 12/8) narrow it, as a step of
    // the history that says so, rather than leave a song that cannot be drawn.
    const Style fitted = fitBeatWidth(model().style(), document());
    if (fitted.unitWidth != model().style().unitWidth) {
        model().apply("Fit Beat Width", [&fitted](Document&, Style& style) { style = fitted; });
        fitNote = QString(
                      "The beat width is now %1 so that two bars of %2 beats fit across the "
                      "page.")
                      .arg(qt(formatPlainNumber(fitted.unitWidth)))
                      .arg(widestBar(document()));
    }
    emit pathChanged();
    if (hooks_.showDocument) {
        hooks_.showDocument();
    }
    if (!report.empty()) {
        // Said over the song it describes: a window still being made (a file given on the
        // command line) says it once it is on screen.
        const auto notes = [this, source, points = file_dialogs::noteLines(report)] {
            inform(over(), "Imported with notes",
                   QString("%1 was imported; not everything in it could be kept as written.")
                       .arg(source),
                   points);
        };
        if (over()->isVisible()) {
            notes();
        } else {
            afterShown_ = notes;
            over()->installEventFilter(this);
        }
    }
    return fitNote;
}

std::optional<std::size_t> DocumentFiles::chooseSong(const SongList& songs, const QString& source) {
    QStringList leftOut;
    for (const std::string& note : songs.report.notes) {
        leftOut << qt(note);
    }
    if (songs.songs.empty()) {
        throw Error(leftOut.isEmpty() ? std::string("It holds no song.")
                                      : text(leftOut.join('\n')));
    }
    if (songs.songs.size() == 1 && leftOut.isEmpty()) {
        return 0;
    }
    QVector<SongPickerDialog::Song> entries;
    entries.reserve(static_cast<int>(songs.songs.size()));
    for (const ReadResult& song : songs.songs) {
        entries.push_back({qt(song.document.title), qt(song.document.composer.value_or(""))});
    }
    const QString name =
        songs.name.empty() ? source : QString("%1 (%2)").arg(qt(songs.name), source);
    SongPickerDialog picker(name, entries, leftOut, over());
    const std::optional<int> picked = picker.pick();
    if (!picked) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*picked);
}

bool DocumentFiles::write(const QString& path) {
    // Save writes the editor's own format only: another format's name would give a file that
    // the next Open reads as that format.
    const Format* format = formatOf(text(path));
    if (format != nullptr && format->reads() && format->write == nullptr) {
        const QString name = qt(std::string(format->name));
        warn(over(), QString("%1 files cannot be written").arg(name), "The document was not saved.",
             QString("Quillbar reads %1 files but cannot write them. Please choose a .qbml file.")
                 .arg(name.toLower()));
        return false;
    }
    if (format != nullptr && format->reads() && *format != nativeFormat()) {
        warn(over(), "Not a Quillbar document", "The document was not saved.",
             QString("A %1 file is written with File \u25B8 Export \u25B8 %1\u2026. Please "
                     "choose a .qbml file to save the document.")
                 .arg(qt(std::string(format->name))));
        return false;
    }
    try {
        writeDocument(document(), text(path));
    } catch (const std::exception& error) {
        warn(over(), "Save failed", "The document could not be saved.", error.what());
        return false;
    }
    return true;
}

bool DocumentFiles::saveTo(const QString& path) {
    if (!write(path)) {
        return false;
    }
    model().markSaved(path);
    file_dialogs::rememberFolder("workingPath", path);
    recent_.add(path);
    updateRecentMenu();
    emit pathChanged();
    return true;
}

void DocumentFiles::newDocument() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        model().reset(Document{}, std::nullopt);
        emit pathChanged();
        if (hooks_.showDocument) {
            hooks_.showDocument();
        }
    });
}

void DocumentFiles::openDocument() {
    guarded([this] {
        if (!saveWarning()) {
            return;
        }
        const QString path = QFileDialog::getOpenFileName(
            ui_.dialogParent, "Open file", file_dialogs::folder("workingPath"),
            file_dialogs::openFilter(), nullptr, dialogOptions_);
        if (!path.isEmpty()) {
            open(path);
        }
    });
}

void DocumentFiles::save() {
    guarded([this] {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
        if (const std::optional<QString>& path = model().filePath();
            path && !isImportedFile(*path)) {
            saveTo(*path);
        } else if (const std::optional<QString> chosen =
                       askSavePath(file_dialogs::folder("workingPath"))) {
            saveTo(*chosen);
        }
    });
}

void DocumentFiles::saveAs() {
    guarded([this] {
        if (hooks_.readForm) {
            hooks_.readForm();
        }
        if (const std::optional<QString> path = askSavePath(file_dialogs::folder("workingPath"))) {
            saveTo(*path);
        }
    });
}

void DocumentFiles::close() {
    saveWarning();
}

void DocumentFiles::updateRecentMenu() {
    QMenu* menu = ui_.recent;
    // The list may be rebuilt while one of its actions is being triggered: the old actions go
    // once control is back in the event loop.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    const QStringList paths = recent_.paths();
    for (int i = 0; i < paths.size(); ++i) {
        // The first nine get a digit as their mnemonic; ampersands in names are shown as such.
        QString label = QFileInfo(paths[i]).fileName().replace('&', "&&");
        if (i < 9) {
            label = QString("&%1 %2").arg(i + 1).arg(label);
        }
        QAction* action = menu->addAction(label);
        action->setToolTip(paths[i]);
        action->setData(paths[i]);
        connect(action, &QAction::triggered, this, [this, path = paths[i]] { openRecent(path); });
    }
    menu->setEnabled(!paths.isEmpty());
}

void DocumentFiles::openRecent(const QString& path) {
    guarded([&] {
        if (!QFileInfo::exists(path)) {
            recent_.remove(path);
            updateRecentMenu();
            say(QString("%1 no longer exists and was taken off the recent documents.").arg(path),
                8000);
            return;
        }
        if (!saveWarning()) {
            return;
        }
        open(path);
    });
}

void DocumentFiles::pasteIRealLink() {
    guarded([this] {
        const std::string links = clipboardLinks();
        if (!ireal::containsLinks(links)) {
            inform(over(), "No iReal Pro link",
                   "The clipboard holds no iReal Pro link, so there is no song to open.",
                   "Copy a song's or a playlist's link (it starts with irealb://), from iReal "
                   "Pro's sharing or from a web page of playlists, then choose Edit \u25B8 Paste "
                   "iReal Pro Link again.");
            return;
        }
        if (!saveWarning()) {
            return;
        }
        ReadOptions options;
        options.as = formatNamed("ireal");
        options.skipBad = true;
        SongList songs;
        std::optional<std::size_t> chosen;
        try {
            songs = readSongs(links, clipboardName, options);
            chosen = chooseSong(songs, "The link on the clipboard");
        } catch (const std::exception& error) {
            warn(over(), "Link cannot be opened",
                 "The iReal Pro link on the clipboard cannot be opened.",
                 QString::fromUtf8(error.what()));
            return;
        }
        if (!chosen) {
            return;
        }
        const QString title = qt(songs.songs[*chosen].document.title);
        // No file holds the song yet: Save asks where to keep it.
        const QString note =
            openSong(std::move(songs.songs[*chosen]), std::nullopt, "The song from the clipboard");
        say(QString("%1 was opened from the clipboard; Save asks where to keep it. %2")
                .arg(title.isEmpty() ? QString("The song") : "\u201C" + title + "\u201D", note)
                .trimmed(),
            10000);
    });
}

}  // namespace quillbar

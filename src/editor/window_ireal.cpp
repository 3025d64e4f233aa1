// iReal Pro songs in the window: the list a playlist's song is picked from, and Edit ▸ Paste
// iReal Pro Link, which opens the song of a link copied from iReal Pro or a web page.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <string>
#include <utility>

#include "common/error.h"
#include "editor/document_window.h"
#include "editor/song_picker.h"
#include "editor/window_support.h"
#include "formats/formats.h"
#include "formats/ireal/ireal.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

namespace {

constexpr char clipboardName[] = "the clipboard";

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

void DocumentWindow::bindIRealActions() {
    connect(ui->actionPasteIRealLink, &QAction::triggered, this,
            &DocumentWindow::menuEditPasteIRealLinkAction);
}

std::optional<std::size_t> DocumentWindow::chooseSong(const SongList& songs,
                                                      const QString& source) {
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
    SongPickerDialog picker(name, entries, leftOut, this);
    const std::optional<int> picked = picker.pick();
    if (!picked) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*picked);
}

void DocumentWindow::menuEditPasteIRealLinkAction() {
    guarded([this] {
        const std::string links = clipboardLinks();
        if (!ireal::containsLinks(links)) {
            inform("No iReal Pro link",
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
            warn("Link cannot be opened", "The iReal Pro link on the clipboard cannot be opened.",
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
        statusBar()->showMessage(
            QString("%1 was opened from the clipboard; Save asks where to keep it. %2")
                .arg(title.isEmpty() ? QString("The song") : "\u201C" + title + "\u201D", note)
                .trimmed(),
            10000);
    });
}

}  // namespace quillbar

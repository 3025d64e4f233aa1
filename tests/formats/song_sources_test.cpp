// The songs of a file found without reading them: a playlist cut into one link a song, each read
// on its own exactly as the whole playlist reads it.

#include "formats/song_sources.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "support/ireal_links.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::irealLink;
using test::irealPlaylist;
using test::irealSong;
using test::readText;
using test::TempDir;
using test::writeText;

const std::string fixtures = std::string(QUILLBAR_FIXTURES) + "/ireal/";

// Every song read from its own source is the song of the whole playlist, report and all.
void expectSameSongs(const SongSources& sources, const SongList& whole) {
    ASSERT_EQ(sources.songs.size(), whole.songs.size());
    EXPECT_EQ(sources.playlist, whole.name);
    for (std::size_t i = 0; i < whole.songs.size(); ++i) {
        SCOPED_TRACE(sources.songs[i].name);
        const ReadResult one = readSource(sources.songs[i]);
        EXPECT_EQ(one.document, whole.songs[i].document);
        EXPECT_EQ(one.report.notes, whole.songs[i].report.notes);
    }
}

TEST(SongSources, TheSharedPlaylistsSongBySong) {
    for (const char* name : {"blues50.txt", "country.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = fixtures + name;
        const SongSources sources = songSources(path);
        EXPECT_TRUE(sources.isPlaylist);
        ASSERT_FALSE(sources.songs.empty());
        EXPECT_EQ(sources.songs[2].name, path + ", song 3");
        EXPECT_TRUE(sources.songs[2].path.empty());
        expectSameSongs(sources, readSongs(path));
    }
}

TEST(SongSources, LinksOfEveryKindInAPage) {
    const std::string list =
        irealPlaylist({irealSong("One", "C |"), irealSong("Two", "D |")}, "Rock & Roll");
    // The fields and songs apart by %3D, an ampersand as a page escapes it, the older links.
    std::string encoded = irealPlaylist({irealSong("Three", "E |")}, "Other", true);
    const std::string single = irealLink(irealSong("Four", "F |G |"));
    const std::string older =
        "irealbook://" + test::percentEncoded("Five=Other Ann=Waltz=F=n=[T34F |C7 ]");
    const std::string page = "<html><a href=\"" + list + "\">x</a>\n<a href='" + encoded +
                             "'>y</a><br>" + single + " <a href=\"" + older + "\">z</a></html>";
    std::string escaped = page;
    escaped.replace(escaped.find("%26"), 3, "&amp;");
    for (const std::string& bytes : {page, escaped}) {
        const SongSources sources = playlistSources(bytes, "page.html");
        EXPECT_EQ(sources.playlist, "Rock & Roll");
        std::vector<std::string> names;
        for (const SongSource& source : sources.songs) {
            names.push_back(source.name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"page.html, song 1", "page.html, song 2",
                                                   "page.html, song 3", "page.html, song 4",
                                                   "page.html, song 5"}));
        ReadOptions asIReal;
        asIReal.as = formatNamed("ireal");
        expectSameSongs(sources, readSongs(bytes, "page.html", asIReal));
    }
}

TEST(SongSources, ASongFileIsOneSourceAndIsNotRead) {
    TempDir dir;
    // Not there: nothing is read until its turn.
    const SongSources missing = songSources(dir / "later.qbml");
    ASSERT_EQ(missing.songs.size(), 1u);
    EXPECT_FALSE(missing.isPlaylist);
    EXPECT_EQ(missing.songs[0].path, dir / "later.qbml");
    EXPECT_EQ(missing.songs[0].name, (dir / "later.qbml").string());
    EXPECT_THROW(readSource(missing.songs[0]), Error);

    // A name no format claims: links when it starts with one, else the document's own format.
    writeText(dir / "links.txt", "\n" + irealLink(irealSong("Alone", "C |")) + "\n");
    writeText(dir / "song.txt",
              readText(std::string(QUILLBAR_SOURCE_DIR) + "/examples/paper-lanterns.qbml"));
    EXPECT_EQ(formatToRead(dir / "links.txt").id, "ireal");
    EXPECT_EQ(formatToRead(dir / "song.txt").id, "qbml");
    EXPECT_EQ(formatToRead(dir / "list.HTML").id, "ireal");
    EXPECT_EQ(formatToRead(dir / "missing.txt").id, "qbml");
    const SongSources links = songSources(dir / "links.txt");
    ASSERT_EQ(links.songs.size(), 1u);
    EXPECT_TRUE(links.isPlaylist);
    EXPECT_EQ(readSource(links.songs[0]).document.title, "Alone");
    const SongSources song = songSources(dir / "song.txt");
    ASSERT_EQ(song.songs.size(), 1u);
    EXPECT_EQ(readSource(song.songs[0]).document.title, "Paper Lanterns");
}

TEST(SongSources, ABadSongIsNamedByItsPlaceWhenItsTurnComes) {
    const std::string bytes = irealPlaylist(
        {irealSong("Good", "C |"), irealSong("Broken", "C |D ?|"), irealSong("After", "E |")},
        "Mixed");
    const SongSources sources = playlistSources(bytes, "mixed.html");
    ASSERT_EQ(sources.songs.size(), 3u);
    EXPECT_EQ(readSource(sources.songs[2]).document.title, "After");
    try {
        readSource(sources.songs[1]);
        ADD_FAILURE();
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("mixed.html, song 2 \u201CBroken\u201D: character 6"))
            << message;
    }
    // A link the reader refuses whole is refused when the file is cut up.
    EXPECT_THROW(playlistSources("irealb://Song%2=x", "list.txt"), Error);
    EXPECT_THROW(playlistSources("<html>no links</html>", "list.txt"), Error);
}

}  // namespace
}  // namespace quillbar

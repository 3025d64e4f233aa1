#pragma once

// iReal Pro songs and playlists: irealb:// links (their music string scrambled) and the older
// irealbook:// links, percent-encoded, as a bare link, a text file of links or the HTML page the
// app exports. Every song becomes a document of sections and blocks with the form's marks; what a
// chart cannot hold (the style, the groove, fermatas) goes to the song's report, one line each.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.h"
#include "document/document.h"

namespace quillbar::ireal {

// The largest playlist file read, and the most bars a song may have.
inline constexpr std::size_t maxFileBytes = 64u << 20;
inline constexpr int maxBars = 10000;

struct Options {
    // Go on past a malformed song: it is left out and the playlist's report says why.
    bool skipBad = false;
};

struct Song {
    Document document;
    Report report;  // what the chart cannot hold
};

struct Playlist {
    std::string name;         // the playlist's name (empty for a single song link)
    std::vector<Song> songs;  // in order
    Report report;            // with skipBad: one note per song skipped, naming it and why
};

// True when `bytes` hold at least one irealb:// or irealbook:// link (a bare link, a text file of
// links or an exported HTML page).
bool containsLinks(std::string_view bytes);

// Whether `bytes`, past white space and a byte order mark, start with a link: how a file whose
// name no format claims is told to be a playlist.
bool startsWithLink(std::string_view bytes);

// A link's text with its %XX escapes decoded, and "&amp;" as an HTML page writes "&"; nothing for
// a malformed escape, whose offset in `text` `badAt` receives when given.
std::optional<std::string> percentDecoded(std::string_view text, std::size_t* badAt = nullptr);
// Every byte but letters and digits as %XX, as links are written.
std::string percentEncoded(std::string_view text);

// Every song of every link in `bytes`; `sourceName` names the file in messages. Throws Error
// naming the playlist, the song and the position for a malformed link or song (unless skipBad).
Playlist readPlaylist(std::string_view bytes, const std::string& sourceName,
                      const Options& options = {});

// The same songs one at a time: each is handed to `take` as soon as it is read, and not kept, so
// that reading a large playlist needs memory for one song. Returns the playlist's name and report
// (its songs empty). Throws as readPlaylist does; an Error thrown by `take` goes through as it is.
Playlist forEachSong(std::string_view bytes, const std::string& sourceName, const Options& options,
                     const std::function<void(Song&&)>& take);

// The songs of the links in `bytes`, not read: each scrambled link cut into one link a song,
// which readPlaylist reads as that song alone; an older irealbook:// link, or one that cannot be
// cut (readPlaylist says why), whole. With the playlist's name. How a songbook of a long
// playlist reads one song at a time.
struct SongLink {
    std::string link;    // with its scheme, percent-encoded
    bool whole = false;  // the link as found, holding any number of songs
};
struct SongLinks {
    std::string name;
    std::vector<SongLink> songs;
};
SongLinks songLinks(std::string_view bytes);

// The music string's scrambling, both ways.
std::string unscramble(std::string_view music);
std::string scramble(std::string_view music);

}  // namespace quillbar::ireal

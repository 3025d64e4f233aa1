#pragma once

// The songs of a file found without reading them, so that a long playlist can be read one song at
// a time: a song file is one source; an iReal Pro playlist is cut into one link a song, each read
// on its own when its turn comes. A book of a thousand songs then holds one song's document at a
// time and the playlist's text, never every song at once.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"

namespace quillbar {

struct SongSource {
    std::string name;            // for messages: "songs/blues.txt, song 3", or the song file's path
    std::filesystem::path path;  // the song file; empty for a song of a playlist
    std::string link;            // the song's own irealb:// (or irealbook://) link, else empty
    std::size_t index = 0;       // of the song among the link's songs (an irealbook:// link's)
};

struct SongSources {
    std::string playlist;  // the playlist's name, when the file names one
    bool isPlaylist = false;
    std::vector<SongSource> songs;
};

// The sources of a file's songs, its format chosen as readDocument chooses it: one for a song
// file (nothing is read but, for a name no format claims, its start), one a song of an iReal Pro
// playlist (the file is read and cut up, no song is read). Throws Error when the playlist cannot
// be read or holds no link.
SongSources songSources(const std::filesystem::path& path, const ReadOptions& options = {});
// The same for a playlist's bytes already read, named `sourceName` in messages.
SongSources playlistSources(std::string_view bytes, const std::string& sourceName);

// Reads one song. A song of a playlist that cannot be read throws Error naming it by its source.
ReadResult readSource(const SongSource& source, const ReadOptions& options = {});

}  // namespace quillbar

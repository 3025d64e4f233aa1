#include "formats/song_sources.h"

#include "common/error.h"
#include "common/text.h"
#include "formats/file_io.h"
#include "formats/ireal/ireal.h"

namespace quillbar {

namespace {

const Format& irealFormat() {
    return *formatNamed("ireal");  // always in the table
}

std::string songName(const std::string& sourceName, std::size_t number) {
    return sourceName + ", song " + std::to_string(number);
}

}  // namespace

SongSources playlistSources(std::string_view bytes, const std::string& sourceName) {
    SongSources sources;
    sources.isPlaylist = true;
    const auto add = [&](std::string link, std::size_t index) {
        sources.songs.push_back(
            {songName(sourceName, sources.songs.size() + 1), {}, std::move(link), index});
    };
    ireal::SongLinks links = ireal::songLinks(bytes);
    sources.playlist = std::move(links.name);
    for (ireal::SongLink& link : links.songs) {
        if (!link.whole) {
            add(std::move(link.link), 0);
            continue;
        }
        // The older links, rare and short, and a link the reader refuses: read whole, to count
        // their songs or to say why not.
        ReadOptions options;
        options.as = &irealFormat();
        const SongList songs = readSongs(link.link, sourceName, options);
        for (std::size_t i = 0; i < songs.songs.size(); ++i) {
            add(link.link, i);
        }
        if (sources.playlist.empty()) {
            sources.playlist = songs.name;
        }
    }
    if (sources.songs.empty()) {
        throw Error(sourceName + ": no iReal Pro song was found in it.");
    }
    return sources;
}

SongSources songSources(const std::filesystem::path& path, const ReadOptions& options) {
    if (formatToRead(path, options).id == "ireal") {
        return playlistSources(readFile(path, ireal::maxFileBytes), path.string());
    }
    SongSources sources;
    sources.songs.push_back({path.string(), path, {}, 0});
    return sources;
}

ReadResult readSource(const SongSource& source, const ReadOptions& options) {
    if (source.link.empty()) {
        return readDocument(source.path, options);
    }
    ReadOptions one = options;
    one.as = &irealFormat();
    one.skipBad = false;
    SongList songs;
    try {
        songs = readSongs(source.link, source.name, one);
    } catch (const Error& error) {
        // The link holds this song alone: "<name>: song 1 “Title”: ..." says "<name> “Title”: ...".
        const std::string message = error.what();
        const std::string alone = source.name + ": song 1 ";
        if (message.starts_with(alone)) {
            throw Error(source.name + " " + message.substr(alone.size()));
        }
        throw;
    }
    if (source.index >= songs.songs.size()) {
        throw Error(source.name + ": the song is no longer there.");
    }
    return std::move(songs.songs[source.index]);
}

}  // namespace quillbar

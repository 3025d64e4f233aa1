#include "song_sources.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "common/error.h"
#include "file_io.h"
#include "ireal.h"
#include "text.h"

namespace quillbar {

namespace {

constexpr std::string_view scrambledScheme = "irealb://";
constexpr std::string_view plainScheme = "irealbook://";
// Songs of an irealb:// link are apart by this; the playlist's name, when there is one, is last.
constexpr std::string_view songSeparator = "===";

const Format& irealFormat() {
    const Format* format = formatNamed("ireal");
    if (format == nullptr) {
        throw Error("iReal Pro files cannot be read.");
    }
    return *format;
}

// A link ends where the text around it takes over: a quote of an HTML attribute, a tag, a space
// or the end of a line.
bool endsLink(char c) {
    return c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' ||
           static_cast<unsigned char>(c) <= ' ';
}

// Every link in the bytes, scheme and all, as written (still percent-encoded).
std::vector<std::string_view> linksIn(std::string_view bytes) {
    std::vector<std::string_view> links;
    for (std::size_t at = bytes.find("ireal"); at != std::string_view::npos;
         at = bytes.find("ireal", at + 1)) {
        const std::string_view rest = bytes.substr(at);
        if (!rest.starts_with(scrambledScheme) && !rest.starts_with(plainScheme)) {
            continue;
        }
        std::size_t end = at;
        while (end < bytes.size() && !endsLink(bytes[end])) {
            ++end;
        }
        links.push_back(bytes.substr(at, end - at));
        at = end - 1;
    }
    return links;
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
    for (const std::string_view link : linksIn(bytes)) {
        std::optional<std::string> text =
            link.starts_with(scrambledScheme)
                ? ireal::percentDecoded(link.substr(scrambledScheme.size()))
                : std::nullopt;
        if (text && !isValidUtf8(*text)) {
            text.reset();
        }
        if (!text) {
            // The older links, rare and short, and a link the reader refuses: read whole, to count
            // their songs or to say why not.
            ReadOptions options;
            options.as = &irealFormat();
            const SongList songs = readSongs(link, sourceName, options);
            for (std::size_t i = 0; i < songs.songs.size(); ++i) {
                add(std::string(link), i);
            }
            if (sources.playlist.empty()) {
                sources.playlist = songs.name;
            }
            continue;
        }
        std::vector<std::string_view> parts;
        std::string_view body = *text;
        for (std::size_t cut = body.find(songSeparator);; cut = body.find(songSeparator)) {
            parts.push_back(body.substr(0, cut));
            if (cut == std::string_view::npos) {
                break;
            }
            body = body.substr(cut + songSeparator.size());
        }
        // The last of several parts names the playlist.
        if (parts.size() > 1) {
            if (sources.playlist.empty()) {
                // Control characters read as spaces, as in the songs.
                sources.playlist = std::string(parts.back());
                std::replace_if(
                    sources.playlist.begin(), sources.playlist.end(),
                    [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }, ' ');
            }
            parts.pop_back();
        }
        for (const std::string_view part : parts) {
            add(std::string(scrambledScheme) + ireal::percentEncoded(part), 0);
        }
    }
    if (sources.songs.empty()) {
        throw Error(sourceName + ": no iReal Pro song was found in it.");
    }
    return sources;
}

const Format& formatToRead(const std::filesystem::path& path, const ReadOptions& options) {
    const Format* format = options.as != nullptr ? options.as : formatOf(path);
    if (format != nullptr && format->reads()) {
        return *format;
    }
    if (options.as == nullptr) {
        // Enough of the file for white space, a byte order mark and the scheme.
        std::ifstream in(path, std::ios::binary);
        std::string start(4096, '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (ireal::startsWithLink(start)) {
            return irealFormat();
        }
    }
    return nativeFormat();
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

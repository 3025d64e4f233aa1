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

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The text with its %XX escapes decoded, and "&amp;" as an HTML page writes "&"; nothing for a
// malformed escape, which the reader itself reports.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%') {
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 3;
        } else if (text.substr(i, 5) == "&amp;") {
            out += '&';
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Every byte but letters and digits as %XX: a song's own link, whatever its text holds.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z')) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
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

// Whether the bytes, past white space and a byte order mark, start with a link, as the reader of
// a file whose name no format claims asks.
bool startsWithLink(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && (bytes.substr(start).starts_with(scrambledScheme) ||
                                               bytes.substr(start).starts_with(plainScheme));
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
        std::optional<std::string> text = link.starts_with(scrambledScheme)
                                              ? percentDecoded(link.substr(scrambledScheme.size()))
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
            add(std::string(scrambledScheme) + percentEncoded(part), 0);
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
        if (startsWithLink(start)) {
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

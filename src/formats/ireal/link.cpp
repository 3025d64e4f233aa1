// iReal Pro links: finding them in a file, their percent-encoding, the playlist and song fields,
// and the scrambling of the music string.

#include <algorithm>
#include <array>

#include "common/error.h"
#include "common/quote.h"
#include "common/text.h"
#include "formats/ireal/chart.h"
#include "formats/ireal/ireal.h"
#include "music/key.h"

namespace quillbar::ireal {

namespace {

constexpr std::string_view scrambledLink = "irealb://";
constexpr std::string_view plainLink = "irealbook://";
// What starts the music string of a scrambled link.
constexpr std::string_view musicPrefix = "1r34LbKcu7";

// A link found in the file: where it starts and its text, up to the first character that cannot
// be part of a link (a quote, an angle bracket, white space).
struct Link {
    std::size_t at;
    std::string_view text;
    bool scrambled;
};

std::vector<Link> findLinks(std::string_view bytes) {
    std::vector<Link> links;
    // The next link of each kind at or after `at`, each searched for again only once passed.
    std::size_t nextScrambled = bytes.find(scrambledLink);
    std::size_t nextPlain = bytes.find(plainLink);
    while (nextScrambled != std::string_view::npos || nextPlain != std::string_view::npos) {
        const bool scrambled = nextScrambled < nextPlain;
        const std::size_t start = scrambled ? nextScrambled : nextPlain;
        const std::size_t end = bytes.find_first_of("\"'<> \t\r\n", start);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
        const std::size_t prefix = scrambled ? scrambledLink.size() : plainLink.size();
        links.push_back({start, bytes.substr(start + prefix, stop - start - prefix), scrambled});
        if (nextScrambled != std::string_view::npos && nextScrambled < stop) {
            nextScrambled = bytes.find(scrambledLink, stop);
        }
        if (nextPlain != std::string_view::npos && nextPlain < stop) {
            nextPlain = bytes.find(plainLink, stop);
        }
    }
    return links;
}

std::vector<std::string_view> splitOn(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t next = text.find(separator, at);
        if (next == std::string_view::npos) {
            parts.push_back(text.substr(at));
            return parts;
        }
        parts.push_back(text.substr(at, next - at));
        at = next + separator.size();
    }
}

// "Breeze And I, The" as "The Breeze And I".
std::string titleAsRead(std::string_view title) {
    for (const std::string_view article : {", The", ", A", ", An"}) {
        if (title.size() > article.size() && title.ends_with(article)) {
            return std::string(article.substr(2)) + " " +
                   std::string(title.substr(0, title.size() - article.size()));
        }
    }
    return std::string(title);
}

// "Ellington Duke" as "Duke Ellington": a composer of two words is written last name first.
std::string composerAsRead(std::string_view composer) {
    const std::size_t space = composer.find(' ');
    if (space == std::string_view::npos || space == 0 ||
        composer.find_first_of(" ()", space + 1) != std::string_view::npos ||
        space + 1 == composer.size()) {
        return std::string(composer);
    }
    return std::string(composer.substr(space + 1)) + " " + std::string(composer.substr(0, space));
}

// The fields of one song, whichever kind of link it came in.
struct SongFields {
    std::string_view title, composer, style, key, music, groove, tempo, times;
};

Song readSong(const SongFields& fields, bool scrambled) {
    Song song;
    Document& doc = song.document;
    Report& report = song.report;
    doc.title = titleAsRead(fields.title);
    if (!fields.composer.empty()) {
        doc.composer = composerAsRead(fields.composer);
    }
    if (!fields.style.empty()) {
        doc.subtitle = std::string(fields.style);
        report.add("The style \"" + excerpt(fields.style) + "\" is kept as the subtitle.");
    }
    if (!fields.key.empty()) {
        std::string key(fields.key);
        if (key.ends_with('-')) {
            key.back() = 'm';
        }
        doc.key = music::parseSongKey(key);
        if (!doc.key) {
            report.add("The key \"" + excerpt(fields.key) + "\" is not one of the song keys.");
        }
    }
    if (!fields.tempo.empty() && fields.tempo != "0") {
        doc.tempo = std::string(fields.tempo);
    }
    if (!fields.groove.empty()) {
        report.add("The playback style \"" + excerpt(fields.groove) + "\" is not kept.");
    }
    if (!fields.times.empty() && fields.times != "0" && fields.times != "1") {
        report.add("The song is played " + excerpt(fields.times) +
                   " times through in the app; that is not kept.");
    }
    std::string_view music = fields.music;
    std::string chart;
    if (scrambled) {
        if (!music.starts_with(musicPrefix)) {
            throw Error("its chart does not start as a scrambled chart does (\"" +
                        std::string(musicPrefix) + "\")");
        }
        chart = unscramble(music.substr(musicPrefix.size()));
    } else {
        chart = std::string(music);
    }
    detail::readChart(chart, doc, report);
    return song;
}

std::string inQuotes(std::string_view text) {
    return "\u201C" + excerpt(text) + "\u201D";
}

// A link's text decoded and split into its songs' fields, which are views of `text`.
struct LinkSongs {
    std::string text;
    std::string name;  // the playlist's
    std::vector<SongFields> songs;
    std::vector<std::string_view> parts;  // each song's text, for a scrambled link
};

// Fills `out` (not to be moved after: its fields point into its text). Throws Error naming the
// byte of the file where a link that cannot be decoded or split starts.
void splitLink(const Link& link, LinkSongs& out) {
    std::size_t badAt = 0;
    std::optional<std::string> decoded = percentDecoded(link.text, &badAt);
    if (!decoded) {
        const std::size_t fileAt = link.at + (link.scrambled ? 9 : 12);
        throw Error("byte " + std::to_string(fileAt + badAt + 1) + ": the escape \"" +
                    excerpt(link.text.substr(badAt, 3)) +
                    "\" is not a percent sign and two hex digits");
    }
    out.text = std::move(*decoded);
    std::string& text = out.text;
    if (!isValidUtf8(text)) {
        throw Error("byte " + std::to_string(link.at + 1) + ": the link's text is not UTF-8");
    }
    // Control characters have no place in a song: each reads as a space.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }, ' ');
    if (link.scrambled) {
        std::vector<std::string_view> parts = splitOn(text, "===");
        if (parts.size() > 1) {
            out.name = std::string(parts.back());
            parts.pop_back();
        }
        out.parts = parts;
        for (const std::string_view part : parts) {
            const std::vector<std::string_view> f = splitOn(part, "=");
            auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
            out.songs.push_back(
                {field(0), field(1), field(3), field(4), field(6), field(7), field(8), field(9)});
        }
        return;
    }
    // Six fields a song: title, composer, style, key, an unused one, the chart; a last field alone
    // names the playlist.
    const std::vector<std::string_view> f = splitOn(text, "=");
    const std::size_t whole = f.size() / 6 * 6;
    for (std::size_t i = 0; i < whole; i += 6) {
        out.songs.push_back({f[i], f[i + 1], f[i + 2], f[i + 3], f[i + 5], {}, {}, {}});
    }
    if (f.size() - whole == 1) {
        out.name = std::string(f.back());
    } else if (f.size() != whole) {
        throw Error("byte " + std::to_string(link.at + 1) + ": the link holds " +
                    std::to_string(f.size()) + " fields, not six a song");
    }
}

}  // namespace

namespace {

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

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text, std::size_t* badAt) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%') {
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                if (badAt != nullptr) {
                    *badAt = i;
                }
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

bool startsWithLink(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    bytes.remove_prefix(start);
    return bytes.starts_with(scrambledLink) || bytes.starts_with(plainLink);
}

bool containsLinks(std::string_view bytes) {
    return bytes.find(scrambledLink) != std::string_view::npos ||
           bytes.find(plainLink) != std::string_view::npos;
}

Playlist readPlaylist(std::string_view bytes, const std::string& sourceName,
                      const Options& options) {
    Playlist playlist;
    Playlist read = forEachSong(bytes, sourceName, options,
                                [&](Song&& song) { playlist.songs.push_back(std::move(song)); });
    playlist.name = std::move(read.name);
    playlist.report = std::move(read.report);
    return playlist;
}

Playlist forEachSong(std::string_view bytes, const std::string& sourceName, const Options& options,
                     const std::function<void(Song&&)>& take) {
    if (bytes.size() > maxFileBytes) {
        throw Error(sourceName + ": the file is " + std::to_string(bytes.size() >> 20) +
                    " MiB; an iReal Pro playlist may have at most " +
                    std::to_string(maxFileBytes >> 20) + " MiB.");
    }
    const std::vector<Link> links = findLinks(bytes);
    if (links.empty()) {
        throw Error(sourceName + " holds no iReal Pro link (irealb:// or irealbook://).");
    }
    Playlist playlist;
    for (const Link& link : links) {
        LinkSongs split;
        try {
            splitLink(link, split);
        } catch (const Error& error) {
            if (!options.skipBad) {
                throw Error(sourceName + ", " + error.what());
            }
            playlist.report.add("The link at " + std::string(error.what()) + "; it is left out.");
            continue;
        }
        if (playlist.name.empty()) {
            playlist.name = split.name;
        }
        for (std::size_t k = 0; k < split.songs.size(); ++k) {
            Song song;
            try {
                song = readSong(split.songs[k], link.scrambled);
            } catch (const Error& error) {
                const std::string where =
                    (split.name.empty() ? std::string()
                                        : "playlist " + inQuotes(split.name) + ", ") +
                    "song " + std::to_string(k + 1) + " " + inQuotes(split.songs[k].title);
                if (!options.skipBad) {
                    throw Error(sourceName + ": " + where + ": " + error.what());
                }
                playlist.report.add("The " + where + " is left out: " + error.what() + ".");
                continue;
            }
            take(std::move(song));
        }
    }
    return playlist;
}

SongLinks songLinks(std::string_view bytes) {
    SongLinks out;
    for (const Link& link : findLinks(bytes)) {
        LinkSongs split;
        bool cut = false;
        if (link.scrambled) {
            try {
                splitLink(link, split);
                cut = true;
            } catch (const Error&) {
                // read whole, to say why
            }
        }
        if (!cut) {
            const std::string_view scheme = link.scrambled ? scrambledLink : plainLink;
            out.songs.push_back({std::string(scheme) + std::string(link.text), true});
            continue;
        }
        if (out.name.empty()) {
            out.name = split.name;
        }
        for (const std::string_view part : split.parts) {
            out.songs.push_back({std::string(scrambledLink) + percentEncoded(part), false});
        }
    }
    return out;
}

namespace {

// The scrambling swaps characters within each whole 50 of the string: the first five with the
// last five and characters 10 to 23 with 26 to 39, each pair mirrored about the middle. The last
// 50 or 51 characters, and a shorter string, stay as they are. It is its own inverse.
std::string swapped(std::string_view music) {
    std::string out(music);
    for (std::size_t start = 0; music.size() - start > 51; start += 50) {
        for (std::size_t i = 0; i < 50; ++i) {
            if (i < 5 || (i >= 10 && i < 24) || (i >= 26 && i < 40) || i >= 45) {
                out[start + i] = music[start + 49 - i];
            }
        }
    }
    return out;
}

}  // namespace

std::string unscramble(std::string_view music) {
    return swapped(music);
}

std::string scramble(std::string_view music) {
    return swapped(music);
}

}  // namespace quillbar::ireal

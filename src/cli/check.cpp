#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "common/text.h"
#include "document/playing_order.h"
#include "document_io.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

// A text on one line: line breaks, tabs and other control characters are shown escaped.
std::string oneLine(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\r') {
            result += "\\r";
        } else if (byte == '\t') {
            result += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            result += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F, the C1 controls (U+0085 is a line break to some programs).
            const auto code = static_cast<unsigned char>(text[++i]);
            result += std::string("\\u00") + hex[code >> 4] + hex[code & 15];
        } else if (byte == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
            // U+2028 and U+2029, the line and paragraph separators.
            result += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            result += static_cast<char>(byte);
        }
    }
    return result;
}

std::string plural(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "3 chords, 3 sections, 26 blocks, 112 beats, 28 bars as played".
std::string summary(const InputSong& song) {
    const Document& document = song.document;
    double bars = 0;
    try {
        bars = barsPlayed(document);
    } catch (const Error& error) {
        // A form that cannot be followed: the message names the block.
        throw Error(song.name + ": " + error.what());
    }
    std::size_t blocks = 0;
    double beats = 0;
    for (const auto& section : document.sectionList) {
        blocks += section.blockList.size();
        for (const auto& block : section.blockList) {
            beats += block.length;
        }
    }
    const std::string total = formatPlainNumber(beats);
    const std::string played = formatPlainNumber(bars);
    return plural(document.chordList.size(), "chord") + ", " +
           plural(document.sectionList.size(), "section") + ", " + plural(blocks, "block") + ", " +
           total + (total == "1" ? " beat" : " beats") + ", " + played +
           (played == "1" ? " bar" : " bars") + " as played";
}

std::string quotedTitle(const std::string& title) {
    return title.empty() ? "(untitled)" : "\"" + oneLine(title) + "\"";
}

// One song: its summary on one line. A playlist of several: its name and size, then a line a
// song with its number, title, summary and the count of what the chart could not keep (said on
// standard error, each after the song's name).
void check(const Input& input) {
    const InputSongs songs = readSongs(input);
    if (songs.songs.size() == 1) {
        const InputSong& song = songs.songs.front();
        const std::string line = quotedTitle(song.document.title) + ": " + summary(song);
        std::cout << line << "\n";
        return;
    }
    std::cout << (songs.playlist.empty() ? oneLine(inputName(input)) : quotedTitle(songs.playlist))
              << ": " << plural(songs.songs.size(), "song") << "\n";
    for (std::size_t i = 0; i < songs.songs.size(); ++i) {
        const InputSong& song = songs.songs[i];
        const std::string line = std::to_string(i + 1) + ". " + quotedTitle(song.document.title) +
                                 ": " + summary(song) + ", " + plural(song.notes, "note");
        std::cout << line << "\n";
    }
}

}  // namespace

void addCheck(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "check",
        "Read a document and print a one-line summary of it, with the bars as played; for a "
        "playlist, a line a song.");
    auto input = std::make_shared<Input>();
    addInput(*verb, *input);
    addFillVoicings(*verb, *input);
    verb->final_callback([input] { check(*input); });
}

}  // namespace quillbar::cli

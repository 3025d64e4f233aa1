#include "formats/formats.h"

#include <algorithm>
#include <fstream>

#include "common/text.h"
#include "formats/chordpro/reader.h"
#include "formats/chordpro/writer.h"
#include "formats/file_io.h"
#include "formats/ireal/ireal.h"
#include "formats/macro_format.h"
#include "formats/xml_format.h"

namespace quillbar {

namespace {

Document readXml(std::string_view bytes, const std::string& sourceName, Report&) {
    return parseXML(bytes, sourceName);
}

std::string writeXml(const Document& document, Report&) {
    return writeXML(document);
}

Document readMacro(std::string_view bytes, const std::string& sourceName, Report&) {
    return parseMacro(bytes, Document(), sourceName);
}

// One song of an iReal Pro file; a playlist of several is refused with the way to pick one.
Document readIReal(std::string_view bytes, const std::string& sourceName, Report& report) {
    ireal::Playlist playlist = ireal::readPlaylist(bytes, sourceName);
    if (playlist.songs.size() != 1) {
        throw Error(sourceName + " holds " + std::to_string(playlist.songs.size()) +
                    " iReal Pro songs, not one: pick one by its number or title (--song N or "
                    "--song TITLE), or convert the playlist into a folder, one file a song");
    }
    for (std::string& note : playlist.songs.front().report.notes) {
        report.add(std::move(note));
    }
    return std::move(playlist.songs.front().document);
}

const std::vector<Format>& table() {
    using Kind = Format::Kind;
    static const std::vector<Format> all = {
        {"qbml",
         "Quillbar",
         "Quillbar ML files",
         {"xml", "qbml"},
         Kind::Document,
         readXml,
         writeXml},
        {"qbma", "Macro", "Quillbar Macro files", {"qbma"}, Kind::Document, readMacro, nullptr},
        {"chordpro",
         "ChordPro",
         "ChordPro files",
         {"cho", "chopro", "chordpro", "crd", "pro"},
         Kind::Document,
         readChordPro,
         writeChordPro},
        {"ireal",
         "iReal Pro",
         "iReal Pro playlists",
         {"html", "htm"},
         Kind::Document,
         readIReal,
         nullptr},
        {"pdf", "PDF", "PDF files", {"pdf"}, Kind::Output, nullptr, nullptr},
        {"png", "PNG", "PNG images", {"png"}, Kind::Output, nullptr, nullptr},
        {"svg", "SVG", "SVG images", {"svg"}, Kind::Output, nullptr, nullptr},
        {"midi", "MIDI", "MIDI files", {"mid", "midi"}, Kind::Output, nullptr, nullptr},
        {"wav", "WAV", "WAV audio", {"wav"}, Kind::Output, nullptr, nullptr},
    };
    return all;
}

}  // namespace

std::string Format::filter() const {
    std::string patterns;
    for (const std::string_view extension : extensions) {
        patterns += (patterns.empty() ? "*." : " *.") + std::string(extension);
    }
    return std::string(label) + " (" + patterns + ")";
}

std::string Format::extensionList() const {
    std::string list;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) {
            list += i + 1 == extensions.size() ? " or " : ", ";
        }
        list += "." + std::string(extensions[i]);
    }
    return list;
}

std::span<const Format> formats() {
    return table();
}

const Format& nativeFormat() {
    return table().front();
}

const Format* formatNamed(std::string_view id) {
    for (const Format& format : table()) {
        if (format.id == id) {
            return &format;
        }
    }
    return nullptr;
}

const Format* formatOf(const std::filesystem::path& path) {
    const std::string extension = lowerAscii(path.extension().string());
    if (extension.size() < 2) {
        return nullptr;
    }
    for (const Format& format : table()) {
        if (std::find(format.extensions.begin(), format.extensions.end(),
                      std::string_view(extension).substr(1)) != format.extensions.end()) {
            return &format;
        }
    }
    return nullptr;
}

namespace {

// The format a file is read in: `options.as`, else the one its name's extension gives when that
// reads; for a name no format claims, iReal Pro when the file starts with a link (`start` gives
// its first bytes, asked only then), else the document's own format.
template <typename Start>
const Format& chooseReader(const std::filesystem::path& path, const Start& start,
                           const ReadOptions& options) {
    const Format* format = options.as != nullptr ? options.as : formatOf(path);
    if (format != nullptr && format->reads()) {
        return *format;
    }
    if (options.as == nullptr && ireal::startsWithLink(start())) {
        return *formatNamed("ireal");
    }
    return nativeFormat();
}

const Format& readerFor(const std::filesystem::path& path, std::string_view bytes,
                        const ReadOptions& options) {
    return chooseReader(
        path, [bytes] { return bytes; }, options);
}

}  // namespace

const Format& formatToRead(const std::filesystem::path& path, const ReadOptions& options) {
    const auto start = [&path] {
        // Enough of the file for white space, a byte order mark and the scheme.
        std::ifstream in(path, std::ios::binary);
        std::string bytes(4096, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return bytes;
    };
    return chooseReader(path, start, options);
}

ReadResult readDocument(std::string_view bytes, const std::string& sourceName,
                        const ReadOptions& options) {
    ReadResult result;
    result.document = readerFor({}, bytes, options).read(bytes, sourceName, result.report);
    return result;
}

ReadResult readDocument(const std::filesystem::path& path, const ReadOptions& options) {
    const std::string bytes = readFile(path);
    return readDocument(bytes, path.string(), {&readerFor(path, bytes, options), options.skipBad});
}

const Format& formatToWrite(const std::filesystem::path& path, const Format* as) {
    if (as != nullptr) {
        return *as;
    }
    const Format* format = formatOf(path);
    return format != nullptr && format->kind == Format::Kind::Document && format->write != nullptr
               ? *format
               : nativeFormat();
}

void writeDocument(const Document& document, const std::filesystem::path& path, Report& report,
                   const Format* as) {
    const Format& format = formatToWrite(path, as);
    if (format.kind != Format::Kind::Document || format.write == nullptr) {
        throw Error("A document cannot be written as " + std::string(format.name) + ".");
    }
    writeFileAtomically(path, format.write(document, report));
}

void writeDocument(const Document& document, const std::filesystem::path& path, const Format* as) {
    Report report;
    writeDocument(document, path, report, as);
}

SongList readSongs(std::string_view bytes, const std::string& sourceName,
                   const ReadOptions& options) {
    const Format& format = readerFor({}, bytes, options);
    SongList list;
    if (format.id != "ireal") {
        list.songs.push_back(readDocument(bytes, sourceName, {&format, options.skipBad}));
        return list;
    }
    ireal::Playlist playlist = ireal::readPlaylist(bytes, sourceName, {options.skipBad});
    list.name = std::move(playlist.name);
    list.report = std::move(playlist.report);
    list.songs.reserve(playlist.songs.size());
    for (ireal::Song& song : playlist.songs) {
        list.songs.push_back({std::move(song.document), std::move(song.report)});
    }
    return list;
}

SongList readSongs(const std::filesystem::path& path, const ReadOptions& options) {
    const std::string bytes = readFile(path, ireal::maxFileBytes);
    return readSongs(bytes, path.string(), {&readerFor(path, bytes, options), options.skipBad});
}

}  // namespace quillbar

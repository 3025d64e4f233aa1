#pragma once

// The file formats the programs know, in one table: what each is called, the extensions that name
// it, the label of its file dialog filter, and whether it is read, written or both. The editor's
// Open and Export dialogs and the command line's help are made from this table, and both programs
// choose a reader here: a new format is one entry (and its reader or writer).
//
// A format is one of two kinds. A document format holds the song itself and is read into a
// Document or written from one by the functions of its entry; it may be read only (macro files) or
// written only. An output is made from a document by a later layer and never read back (the
// chart's PDF and pictures; a performance's MIDI or WAV): its entry names and describes it, and
// the layer that makes it chooses by the entry's id.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.h"
#include "document/document.h"

namespace quillbar {

struct Format {
    enum class Kind { Document, Output };

    // Reads a whole file's bytes; `sourceName` names the file in messages. Throws Error.
    using Reader = Document (*)(std::string_view bytes, const std::string& sourceName,
                                Report& report);
    // The bytes of a document in this format. Throws Error for what the format cannot hold at all.
    using Writer = std::string (*)(const Document& document, Report& report);

    std::string_view id;     // short and stable, for options: "qbml", "chordpro", "png"
    std::string_view name;   // for menus and messages: "Macro", "ChordPro", "PNG"
    std::string_view label;  // what a file dialog and the help call its files: "ChordPro files"
    std::vector<std::string_view> extensions;  // without the dot, in lower case; the first is
                                               // the one a name without extension gets
    Kind kind = Kind::Document;
    Reader read = nullptr;   // null when the format is not read
    Writer write = nullptr;  // null for an output and a read-only format

    bool reads() const { return read != nullptr; }
    bool writes() const { return write != nullptr || kind == Kind::Output; }
    // "ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)", a file dialog's filter.
    std::string filter() const;
    // ".cho, .chopro, .chordpro, .crd or .pro", for help texts.
    std::string extensionList() const;
    bool operator==(const Format& other) const { return id == other.id; }
};

// Every format, in the order dialogs and help list them: the document's own format first.
std::span<const Format> formats();
// The editor's own format, the one Save writes.
const Format& nativeFormat();
// The format of this id, or null.
const Format* formatNamed(std::string_view id);
// The format a path's extension names, in any letter case, or null for a name no format claims.
const Format* formatOf(const std::filesystem::path& path);

struct ReadOptions {
    // Read as this format whatever the name says; else by the extension, an unclaimed or
    // unreadable one as iReal Pro links when the bytes start with one, else as the document's own
    // format.
    const Format* as = nullptr;
    // For a file of several songs (an iReal Pro playlist): leave out a malformed song, noting it
    // in the list's report, instead of refusing the file.
    bool skipBad = false;
};

struct ReadResult {
    Document document;
    Report report;  // what the reader could not keep as written
};

// The format readDocument reads the file at `path` in: by `options.as` or the name's extension,
// and for a name no format claims, iReal Pro when the file starts with a link (only its start is
// read), else the document's own format.
const Format& formatToRead(const std::filesystem::path& path, const ReadOptions& options = {});

// Reads a whole file in the format its name (or `options.as`) gives. Messages name the file by
// `path` as given ("songs/verse/in.qbml, line 1: ..."). Throws Error.
ReadResult readDocument(const std::filesystem::path& path, const ReadOptions& options = {});
// The same for bytes already read, named `sourceName` in messages: standard input, a test.
ReadResult readDocument(std::string_view bytes, const std::string& sourceName,
                        const ReadOptions& options);

// The format writeDocument writes `path` in: `as`, else the one the name's extension gives when it
// is a document format that writes, else the document's own.
const Format& formatToWrite(const std::filesystem::path& path, const Format* as = nullptr);

// Writes the document to `path` in the format formatToWrite gives, replacing the file atomically;
// what the format could not hold as written goes to `report`. Throws Error, before touching the
// file, for a document the format cannot hold at all, and for a format that writes no documents.
void writeDocument(const Document& document, const std::filesystem::path& path, Report& report,
                   const Format* as = nullptr);
// The same, for what is sure to go through whole (a document in its own format).
void writeDocument(const Document& document, const std::filesystem::path& path,
                   const Format* as = nullptr);

// Every song a file holds: one for a song format, each of a playlist's songs for iReal Pro.
struct SongList {
    std::string name;               // the playlist's name; empty for a song file
    std::vector<ReadResult> songs;  // in order
    Report report;                  // songs left out with skipBad, one note each
};

// Reads every song of a file, choosing the format as readDocument does. Throws Error.
SongList readSongs(const std::filesystem::path& path, const ReadOptions& options = {});
SongList readSongs(std::string_view bytes, const std::string& sourceName,
                   const ReadOptions& options);

}  // namespace quillbar

// The table of file formats: which format a name asks for, reading through it, and how messages
// name the file.

#include "formats/formats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "common/error.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

std::string idOf(const std::filesystem::path& path) {
    const Format* format = formatOf(path);
    return format == nullptr ? "none" : std::string(format->id);
}

TEST(Formats, AreToldByTheExtensionInAnyLetterCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"song.qbml", "qbml"},
        {"song.XML", "qbml"},
        {"a/b.c/Song.QbMa", "qbma"},
        {"a.cho", "chordpro"},
        {"a.ChordPro", "chordpro"},
        {"dir.x/a.pro", "chordpro"},
        {"a.CRD", "chordpro"},
        {"chart.PDF", "pdf"},
        {"page.png", "png"},
        {"page.svg", "svg"},
        {"song", "none"},
        {"cho", "none"},
        {"a.cho.txt", "none"},
        {"a.pro/x", "none"},
        {".qbma", "none"},
        {"song.", "none"},
        {"-", "none"},
        {"/dev/null", "none"},
    };
    for (const auto& [path, id] : cases) {
        EXPECT_EQ(idOf(path), id) << path;
    }
}

// A new format is one entry: every extension names one format, and what each entry says agrees.
TEST(Formats, EveryExtensionBelongsToOneFormat) {
    std::set<std::string_view> extensions;
    std::set<std::string_view> ids;
    for (const Format& format : formats()) {
        EXPECT_TRUE(ids.insert(format.id).second) << format.id;
        EXPECT_FALSE(format.extensions.empty()) << format.id;
        for (const std::string_view extension : format.extensions) {
            EXPECT_TRUE(extensions.insert(extension).second) << extension;
            EXPECT_EQ(formatOf("name." + std::string(extension)), &format) << extension;
        }
        EXPECT_EQ(formatNamed(format.id), &format);
        // An output is made by a later layer, never read into a document.
        if (format.kind == Format::Kind::Output) {
            EXPECT_FALSE(format.reads()) << format.id;
            EXPECT_EQ(format.write, nullptr) << format.id;
        }
    }
    EXPECT_EQ(formatNamed("gif"), nullptr);
    EXPECT_EQ(&nativeFormat(), formatNamed("qbml"));
    EXPECT_TRUE(nativeFormat().reads() && nativeFormat().writes());
    EXPECT_EQ(formatNamed("chordpro")->filter(),
              "ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)");
    EXPECT_EQ(formatNamed("qbml")->extensionList(), ".xml or .qbml");
}

// The same song in each readable format reads to the same document, by its name or as told.
TEST(ReadDocument, ReadsEachFormatByItsNameOrAsTold) {
    test::TempDir dir;
    const Document lanterns = readDocument(examples + "paper-lanterns.qbml").document;
    ASSERT_FALSE(lanterns.chordList.empty());
    Report written;
    const std::string chordPro = formatNamed("chordpro")->write(lanterns, written);
    EXPECT_TRUE(written.empty());
    std::ofstream(dir / "song.CHO") << chordPro;
    std::ofstream(dir / "song.txt") << chordPro;

    EXPECT_EQ(readDocument(dir / "song.CHO").document, lanterns);
    EXPECT_EQ(readDocument(dir / "song.txt", {formatNamed("chordpro")}).document, lanterns);
    EXPECT_EQ(readDocument(chordPro, "standard input", {formatNamed("chordpro")}).document,
              lanterns);
    // A name no format claims, or one of a format that is not read, is read as XML.
    EXPECT_THROW(readDocument(dir / "song.txt"), Error);
    EXPECT_THROW(readDocument(dir / "song.txt", {formatNamed("pdf")}), Error);

    const Document waltz = readDocument(examples + "harbour-waltz.qbma").document;
    EXPECT_EQ(waltz.title, "Harbour Waltz");
    EXPECT_TRUE(readDocument(examples + "harbour-waltz.qbma").report.empty());
}

// Every reader's notes come back in the one report type, a note a line.
TEST(ReadDocument, ReturnsWhatAnImportCouldNotKeep) {
    const ReadResult read =
        readDocument("{title: Kept}\n{lyricist: D}\n", "song.cho", {formatNamed("chordpro")});
    EXPECT_EQ(read.document.title, "Kept");
    ASSERT_EQ(read.report.notes.size(), 1u);
    EXPECT_EQ(read.report.notes[0],
              "Directive {lyricist: D} is not kept: the chart has no lyricist.");
}

// Messages name the file as it was given, folders and all, as a compiler's do.
TEST(ReadDocument, MessagesNameTheFileAsGiven) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "songs" / "verse");
    std::ofstream(dir / "songs" / "verse" / "in.qbml") << "<quillbar>";
    std::ofstream(dir / "songs" / "verse" / "in.qbma") << "\\tempi 120";
    std::ofstream(dir / "songs" / "verse" / "in.cho") << "{start_of_grid}\n";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::pair<const char*, const char*> cases[] = {
        {"songs/verse/in.qbml", "songs/verse/in.qbml, line 1: "},
        {"songs/verse/in.qbma", "songs/verse/in.qbma, line 1: Command tempi not understood."},
        {"songs/verse/in.cho", "songs/verse/in.cho, line 1: The grid that starts here"},
        {"./songs/../songs/verse/in.qbma", "./songs/../songs/verse/in.qbma, line 1: "},
        {"/dev/null", "/dev/null, line 1: "},
        {"songs/verse/missing.qbml", "Cannot open songs/verse/missing.qbml: No such file"},
    };
    for (const auto& [path, start] : cases) {
        try {
            readDocument(path);
            ADD_FAILURE() << path << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(start, 0), 0u) << error.what();
        }
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace quillbar

// iReal Pro playlists on the command line: check lists their songs, render and transpose take one
// by --song or a link given as INPUT, convert writes a folder of songs, book makes a songbook of
// whole playlists mixed with song files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "document/document.h"
#include "formats/formats.h"
#include "support/ireal_links.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar {
namespace {

namespace fs = std::filesystem;
using test::irealLink;
using test::irealPlaylist;
using test::irealSong;
using test::readText;
using test::run;
using test::TempDir;
using test::writeText;

const std::string cli = QUILLBAR_CLI;
const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";
const std::string blues = std::string(QUILLBAR_FIXTURES) + "/ireal/blues50.txt";

// Three songs: a blues of twelve bars, a waltz by another hand, and one in 12/8.
std::string sessionPlaylist() {
    return irealPlaylist(
        {irealSong("Blues For Ann", "*A[T44F7 |Bb7 |F7 |F7 |Bb7 |Bb7 |F7 |F7 |C7 |Bb7 |F7 |C7 Z"),
         irealSong("Waltz, The", "[T34C |G7 |G7 |C Z", "Other Ann", "G"),
         irealSong("Slow Twelve", "[T12C |F |C |G7 Z")},
        "Session");
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(CliPlaylist, CheckListsTheSongs) {
    TempDir dir;
    const auto list = dir / "session.html";
    writeText(list, "<a href=\"" + sessionPlaylist() + "\">Session</a>");
    auto result = run(cli, {"check", list.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "\"Session\": 3 songs\n"
              "1. \"Blues For Ann\": 3 chords, 1 section, 12 blocks, 48 beats, 12 bars as played, "
              "2 notes\n"
              "2. \"The Waltz\": 2 chords, 1 section, 4 blocks, 12 beats, 4 bars as played, "
              "2 notes\n"
              "3. \"Slow Twelve\": 3 chords, 1 section, 4 blocks, 16 beats, 4 bars as played, "
              "3 notes\n");
    // The notes on standard error, each after the song it is about.
    const std::vector<std::string> notes = lines(result.err);
    ASSERT_EQ(notes.size(), 7u) << result.err;
    EXPECT_TRUE(notes[2].starts_with(list.string() + ", song 2: ")) << notes[2];

    // One song, by number or title, is summed up as a song file is.
    for (const char* song : {"2", "The Waltz"}) {
        result = run(cli, {"check", list.string(), "--song", song});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out,
                  "\"The Waltz\": 2 chords, 1 section, 4 blocks, 12 beats, 4 bars as played\n");
    }

    // A shared playlist: its name, then a line a song.
    result = run(cli, {"check", blues});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> listed = lines(result.out);
    ASSERT_EQ(listed.size(), 55u);
    EXPECT_EQ(listed[0], "\"Blues 50\": 54 songs");
    const std::regex song(R"([0-9]+\. ".+": [0-9]+ chords?, .*, [0-9.]+ bars? as played, )"
                          R"([0-9]+ notes?)");
    for (std::size_t i = 1; i < listed.size(); ++i) {
        EXPECT_TRUE(std::regex_match(listed[i], song)) << listed[i];
        EXPECT_TRUE(listed[i].starts_with(std::to_string(i) + ". ")) << listed[i];
    }
}

TEST(CliPlaylist, SongChoiceAndItsRefusals) {
    TempDir dir;
    const auto list = dir / "session.txt";
    writeText(list, sessionPlaylist() + "\n");
    const std::string name = list.string();
    const std::string twice =
        irealPlaylist({irealSong("Same", "C |"), irealSong("Same", "D |")}, "Twins");
    writeText(dir / "twins.html", twice);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"render", name, (dir / "out.pdf").string()},
         name + " holds 3 songs: choose one with --song N (from 1) or --song TITLE."},
        {{"convert", name, (dir / "out.qbml").string()},
         name + " holds 3 songs: choose one with --song N (from 1) or --song TITLE, or give a "
                "folder as OUTPUT (a name ending in /)."},
        {{"transpose", name, (dir / "out.qbml").string(), "--semitones", "2"},
         name + " holds 3 songs: choose one with --song N (from 1) or --song TITLE."},
        {{"render", name, (dir / "out.pdf").string(), "--song", "4"},
         "Option --song needs a song of " + name + ": a number from 1 to 3 or a title, not 4."},
        {{"check", name, "--song", "0"},
         "Option --song needs a song of " + name + ": a number from 1 to 3 or a title, not 0."},
        {{"check", name, "--song", "the waltz"},
         "Option --song needs a song of " + name +
             ": a number from 1 to 3 or a title, not \"the waltz\"."},
        {{"check", (dir / "twins.html").string(), "--song", "Same"},
         "Option --song names songs 1 and 2 of " + (dir / "twins.html").string() +
             " by the title \"Same\": give the number of one."},
    };
    for (const Case& c : cases) {
        const auto result = run(cli, c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args[0];
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("quillbar-cli: " + c.message + "\n\n")) << result.err;
        // Nothing about the songs is said before the command line is refused.
        EXPECT_EQ(result.err.find("kept as the subtitle"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(filesIn(dir.path()) == (std::set<std::string>{"session.txt", "twins.html"}));
}

TEST(CliPlaylist, RendersALinkGivenAsInputAndASongOfAPlaylist) {
    TempDir dir;
    // A bare link is the song; a playlist's song is named by its place in messages.
    const std::string link = irealLink(irealSong("Linked", "[T44C^7 |A-7 |D-7 |G7 Z"));
    auto result = run(cli, {"render", link, (dir / "linked.pdf").string(), "--fill-voicings"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.starts_with("the link: ")) << result.err;
    test::PdfDocument pdf = test::readPdf(readText(dir / "linked.pdf"));
    EXPECT_EQ(pdf.title, "Linked");
    EXPECT_NE(pdf.pages.at(0).find("Guitar chord voicings"), nullptr);
    EXPECT_NE(pdf.pages.at(0).find("Cmaj7"), nullptr);

    writeText(dir / "session.txt", sessionPlaylist());
    result = run(cli, {"render", (dir / "session.txt").string(), (dir / "waltz.pdf").string(),
                       "--song", "The Waltz"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.starts_with((dir / "session.txt").string() + ", song 2: "))
        << result.err;
    pdf = test::readPdf(readText(dir / "waltz.pdf"));
    EXPECT_EQ(pdf.title, "The Waltz");
    EXPECT_NE(pdf.pages.at(0).find("Composer: Ann Other"), nullptr);

    // Bars of 12 beats take a narrower beat than the page's 10 mm unless one is asked for.
    Document wide;
    wide.title = "Wide";
    wide.timeSignature = 12;
    wide.chordList.push_back(std::make_shared<Chord>("C"));
    wide.sectionList.emplace_back(std::vector<Block>{Block(12, wide.chordList[0])}, "A");
    writeDocument(wide, dir / "wide.qbml");
    result = run(cli, {"render", (dir / "wide.qbml").string(), (dir / "slow.pdf").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    result = run(cli, {"render", (dir / "wide.qbml").string(), (dir / "wide.pdf").string(),
                       "--beat-width", "10"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("wide.qbml: Two bars of 12 beats do not fit across the page"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(dir / "wide.pdf"));
}

TEST(CliPlaylist, SkipBadLeavesOutWhatCannotBeRead) {
    TempDir dir;
    const auto list = dir / "mixed.html";
    writeText(list,
              irealPlaylist({irealSong("Good", "C |"), irealSong("Broken", "C |D ?|")}, "Mixed"));
    auto result = run(cli, {"check", list.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("song 2 \u201CBroken\u201D"), std::string::npos) << result.err;
    result = run(cli, {"check", list.string(), "--skip-bad"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\"Good\": 1 chord, 1 section, 1 block, 4 beats, 1 bar as played\n");
    EXPECT_NE(result.err.find("song 2 \u201CBroken\u201D is left out"), std::string::npos)
        << result.err;
}

TEST(CliPlaylist, ConvertWritesAFolderOfSongsNamedAfterTheirTitles) {
    TempDir dir;
    const std::string longTitle(150, 'x');
    const auto list = dir / "odd.html";
    writeText(list, irealPlaylist({irealSong("AC/DC: Live?", "C |"), irealSong(".hidden", "D |"),
                                   irealSong("Tab\tand  spaces ", "E |"), irealSong("Blue", "F |"),
                                   irealSong("blue", "G |"), irealSong("Blue", "A |"),
                                   irealSong(longTitle, "B |"), irealSong("...", "C |")},
                                  "Odd"));
    // A name ending in a slash is a folder, made when missing.
    auto result = run(cli, {"convert", list.string(), (dir / "songs").string() + "/"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::set<std::string> expected = {"AC-DC- Live.qbml",    "hidden.qbml",
                                            "Tab and spaces.qbml", "Blue.qbml",
                                            "blue (2).qbml",       "Blue (3).qbml",
                                            "Song 8.qbml",         std::string(100, 'x') + ".qbml"};
    EXPECT_EQ(filesIn(dir / "songs"), expected);
    const Document blue = readDocument(dir / "songs" / "blue (2).qbml").document;
    EXPECT_EQ(blue.title, "blue");
    EXPECT_EQ(blue.chordList.at(0)->name, "G");

    // An existing folder, as ChordPro songs; the songs of a second run replace the first's.
    fs::create_directory(dir / "cho");
    writeText(dir / "cho" / "Blue.cho", "an older song");
    writeText(dir / "cho" / "kept.txt", "kept");
    result = run(cli, {"convert", list.string(), (dir / "cho").string(), "--to", "cho"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(filesIn(dir / "cho").size(), expected.size() + 1);
    EXPECT_NE(readText(dir / "cho" / "Blue.cho").find("{title: Blue}"), std::string::npos);
    EXPECT_EQ(readText(dir / "cho" / "kept.txt"), "kept");

    // --to writes a file of one song in the format asked whatever its name.
    result = run(cli, {"convert", list.string(), (dir / "one.txt").string(), "--song", "4", "--to",
                       "chordpro"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(readText(dir / "one.txt").find("{title: Blue}"), std::string::npos);
    result = run(cli, {"convert", list.string(), (dir / "x").string() + "/", "--to", "pdf"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Option --to needs qbml, xml, chordpro, cho, chopro, crd or pro, not "
                              "\"pdf\""),
              std::string::npos)
        << result.err;
}

TEST(CliPlaylist, ConvertIntoAFolderIsAllOrNothingAndSparesTheInput) {
    TempDir dir;
    const std::string songs = irealPlaylist(
        {irealSong("First", "C |"), irealSong("Second", "D |"), irealSong("Third", "E |")},
        "Three");
    fs::create_directory(dir / "out");
    // A folder where the second song's file would go: nothing of the conversion stays.
    fs::create_directory(dir / "out" / "Second.qbml");
    auto result = run(cli, {"convert", songs, (dir / "out").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Second.qbml"), std::string::npos) << result.err;
    EXPECT_EQ(filesIn(dir / "out"), (std::set<std::string>{"Second.qbml"}));
    // An input that cannot be read makes no folder.
    result = run(cli, {"convert", (dir / "missing.html").string(), (dir / "new").string() + "/"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "new"));

    // The playlist itself is never written over, whatever the way to it.
    const auto input = dir / "list.html";
    writeText(input, songs);
    fs::create_directory(dir / "here");
    fs::create_symlink(input, dir / "here" / "First.qbml");
    result = run(cli, {"convert", input.string(), (dir / "here").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.ends_with("Cannot write " + (dir / "here" / "First.qbml").string() +
                                     ": it is the input file.\n"))
        << result.err;
    EXPECT_EQ(readText(input), songs);
    EXPECT_EQ(filesIn(dir / "here"), (std::set<std::string>{"First.qbml"}));
}

TEST(CliPlaylist, ABookOfAPlaylistIsNamedAfterItAndMixesWithSongFiles) {
    TempDir dir;
    const auto list = dir / "session.html";
    writeText(list, sessionPlaylist());
    auto result = run(cli, {"book", (dir / "book.pdf").string(), list.string(), "--fill-voicings"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    test::PdfDocument pdf = test::readPdf(readText(dir / "book.pdf"));
    EXPECT_EQ(pdf.title, "Session");
    EXPECT_NE(pdf.pages.at(0).find("Session"), nullptr);
    EXPECT_NE(pdf.pages.at(1).find("Contents"), nullptr);
    std::vector<std::string> titles;
    for (const test::PdfOutlineEntry& entry : pdf.outline) {
        titles.push_back(entry.title);
        // Every song's chart with its voicing charts, the 12/8 one too.
        const test::PdfPage& page = pdf.pages.at(entry.page - 1);
        EXPECT_EQ(page.lines.front().text, entry.title);
        EXPECT_NE(page.find("Guitar chord voicings"), nullptr) << entry.title;
        EXPECT_NE(page.find("Piano chord voicings"), nullptr) << entry.title;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Blues For Ann", "The Waltz", "Slow Twelve"}));
    // The notes of each song once, though each is read twice.
    EXPECT_EQ(lines(result.err).size(), 7u) << result.err;

    // Mixed with a song file, and a link given as a song: no title page unless asked for.
    const std::string link = irealLink(irealSong("Linked", "G |"));
    result = run(cli, {"book", (dir / "mixed.pdf").string(), examples + "paper-lanterns.qbml",
                       list.string(), link});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    pdf = test::readPdf(readText(dir / "mixed.pdf"));
    EXPECT_EQ(pdf.pages.at(0).find("Session"), nullptr);
    EXPECT_NE(pdf.pages.at(0).find("Contents"), nullptr);
    titles.clear();
    for (const test::PdfOutlineEntry& entry : pdf.outline) {
        titles.push_back(entry.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Paper Lanterns", "Blues For Ann", "The Waltz",
                                                "Slow Twelve", "Linked"}));
    result = run(cli, {"book", (dir / "titled.pdf").string(), list.string(), "--title", "Gig"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readPdf(readText(dir / "titled.pdf")).title, "Gig");
}

TEST(CliPlaylist, ABookGoesOnPastABadSongOfAPlaylistWithSkipBad) {
    TempDir dir;
    const auto list = dir / "mixed.html";
    writeText(list, irealPlaylist({irealSong("Good", "C |"), irealSong("Broken", "C |D ?|"),
                                   irealSong("After", "E |")},
                                  "Mixed"));
    auto result = run(cli, {"book", (dir / "book.pdf").string(), list.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.ends_with(list.string() +
                                     ", song 2 \u201CBroken\u201D: character 6 of the "
                                     "chart: \"?\" is no chord, bar line or sign of the "
                                     "format\n"))
        << result.err;
    EXPECT_FALSE(fs::exists(dir / "book.pdf"));
    result = run(cli, {"book", (dir / "book.pdf").string(), list.string(),
                       (dir / "gone.html").string(), "--skip-bad"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(list.string() + ", song 2 \u201CBroken\u201D"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find((dir / "gone.html").string() + ": Cannot open"), std::string::npos)
        << result.err;
    const test::PdfDocument pdf = test::readPdf(readText(dir / "book.pdf"));
    ASSERT_EQ(pdf.outline.size(), 2u);
    EXPECT_EQ(pdf.outline[1].title, "After");
}

}  // namespace
}  // namespace quillbar

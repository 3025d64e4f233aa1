// The iReal Pro reader: links and their scrambling, each sign of the chart, the beats of a bar's
// chords, the form, the song's fields, playlists, the shared playlists bar for bar, the bounds and
// the messages for what cannot be read.

#include "formats/ireal/ireal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/error.h"
#include "common/text.h"
#include "document/playing_order.h"
#include "formats/formats.h"
#include "formats/ireal/chart.h"
#include "music/chord_symbol.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

// QUILLBAR_FIXTURES is a macro from the build. The path ends in a slash, so tests append a bare
// file name to it.
const std::string fixtures = std::string(QUILLBAR_FIXTURES) + "/ireal/";

// Opens the file in binary so that its bytes reach the reader unchanged, with no line end
// translated. A file that cannot be opened gives an empty string and no error here, so a missing
// fixture only shows in what is read from it afterwards.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using ireal::percentEncoded;

// One song's fields of a scrambled link, its chart given plain.
std::string songFields(const std::string& title, const std::string& chart,
                       const std::string& key = "C", const std::string& composer = "Writer Some",
                       const std::string& style = "Medium Swing") {
    // The fields are parted by "=", with an empty one before the style and another before the
    // chart. The mark 1r34LbKcu7 is added outside the scrambling; a chart field without it is
    // refused, as the faults in IRealErrors show. The trailing 120 is what comes back as the
    // song's tempo.
    return title + "=" + composer + "==" + style + "=" + key + "==1r34LbKcu7" +
           ireal::scramble(chart) + "=Jazz-Medium Swing=120=1";
}

// Encodes the joined fields as a whole, so the "=" between them is encoded like the text and the
// reader has to decode before it splits. With no "===" in it, the link holds one song and no
// playlist name.
std::string songLink(const std::string& chart) {
    return "irealb://" + percentEncoded(songFields("Song", chart));
}

std::string playlistLink(const std::vector<std::string>& songs, const std::string& name) {
    std::string text;
    for (const std::string& song : songs) {
        // Each song is closed by "===", the last one too, so the name is whatever follows the
        // final "===": One===Two===My List.
        text += song + "===";
    }
    return "irealb://" + percentEncoded(text + name);
}

ireal::Song readOne(const std::string& chart) {
    // The chart was scrambled on its way into the link, so each chart test also runs through the
    // unscrambling. The whole song is handed back, not only its document, because some tests look
    // at its report.
    ireal::Playlist playlist = ireal::readPlaylist(songLink(chart), "test.txt");
    EXPECT_EQ(playlist.songs.size(), 1u);
    return std::move(playlist.songs.front());
}

// The blocks of a document, one word a block: marks at its start, chord (NC for none), its beats,
// marks at its end; sections as "|Name|" or "|-|", with "(3)" for their own time signature.
std::string shape(const Document& doc) {
    // One string for the whole form lets a test compare every block, length and mark at once, and
    // a failure prints both forms in full. A repeat with two endings reads "|-| {C=4 N1:D=4}2
    // N2:E=4": C opens the repeat, D is the first ending and closes it after two passes, E is the
    // second ending.
    std::string out;
    for (const Section& section : doc.sectionList) {
        out += (out.empty() ? "|" : " |") + section.name.value_or("-") + "|";
        // Only a section with a time signature of its own shows a number; one that follows the
        // document's shows none. A return to the document's signature therefore appears as a plain
        // new section.
        if (section.timeSignature) {
            out += "(" + std::to_string(*section.timeSignature) + ")";
        }
        for (const Block& block : section.blockList) {
            const music::Marks& m = block.marks;
            out += " ";
            out += m.repeatStart ? "{" : "";
            out += m.ending.empty() ? "" : "N" + music::endingText(m.ending) + ":";
            out += m.segno ? "S:" : "";
            out += m.coda ? "Q:" : "";
            out += (block.chord ? block.chord->name : "NC") + "=" + formatPlainNumber(block.length);
            out += m.toCoda ? ":toQ" : "";
            out += m.fine ? ":fine" : "";
            out += m.jump != music::Jump::None ? ":" + std::string(music::jumpText(m.jump)) : "";
            // A repeatEnd of 0 means that no repeat closes here; any other value is printed as the
            // count after the brace.
            out += m.repeatEnd != 0 ? "}" + std::to_string(m.repeatEnd) : "";
            out += block.notes ? "\"" + *block.notes + "\"" : "";
        }
    }
    return out;
}

// Looks for the words anywhere in any one note, so a test can pin the part that matters without
// the full sentence. Words split over two notes are not found.
bool reportHas(const Report& report, const std::string& words) {
    for (const std::string& note : report.notes) {
        if (note.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(IRealScrambling, SwapsWithinEachWholeFiftyButTheLastAndUndoesItself) {
    std::string text;
    // The codes run from '!' (33) to 'z' (122) before they start again, so any 50 neighbours are
    // all different and a character put in the wrong place cannot go unnoticed.
    for (int i = 0; i < 160; ++i) {
        text += static_cast<char>('!' + i % 90);
    }
    // Trying every length from 0 to 160 covers the empty string and both sides of each point where
    // one more group of fifty starts to be swapped. Both orders are checked, since each function
    // has to undo the other.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string part = text.substr(0, length);
        EXPECT_EQ(ireal::unscramble(ireal::scramble(part)), part) << length;
        EXPECT_EQ(ireal::scramble(ireal::unscramble(part)), part) << length;
    }
    // 101 characters: the first 50 are swapped, the last 51 stay.
    const std::string s = text.substr(0, 101);
    const std::string u = ireal::unscramble(s);
    for (std::size_t i = 0; i < 50; ++i) {
        // Character i trades places with character 49 - i: 0 to 4 with 45 to 49, and 10 to 23 with
        // 26 to 39. Places 5 to 9, 24, 25 and 40 to 44 stay. Because the trade is mutual, doing it
        // twice restores the text.
        const bool moves = i < 5 || (i >= 10 && i < 24) || (i >= 26 && i < 40) || i >= 45;
        EXPECT_EQ(u[i], moves ? s[49 - i] : s[i]) << i;
    }
    EXPECT_EQ(u.substr(50), s.substr(50));
    // 102: the second 50 are swapped too.
    EXPECT_EQ(ireal::unscramble(text.substr(0, 102))[50], text[99]);
    // A group is swapped when 52 characters remain from its start and left alone when only 51 do.
    // Here 51 is the whole length, so nothing moves.
    EXPECT_EQ(ireal::unscramble(text.substr(0, 51)), text.substr(0, 51));
}

TEST(IRealChords, EveryQualityOfTheFormatIsAChordNameHere) {
    // Runs over the reader's own table, so a quality added there is tested without a change here.
    // It fails if the chord name made from it is one that parseChordSymbol does not know.
    for (const std::string_view quality : ireal::detail::qualities()) {
        // A natural, a flat and a sharp root check that the accidental is taken with the root and
        // the quality starts right after it, as in "Bb-7/E".
        for (const std::string root : {"C", "Bb", "F#"}) {
            const std::string written = root + std::string(quality) + "/E";
            // Goes in as the place to start reading and comes out just past the chord. If a
            // shorter quality matched first, it would stop early and the comparison with
            // written.size() would fail.
            std::size_t at = 0;
            const std::optional<std::string> name = ireal::detail::readChord(written, at);
            ASSERT_TRUE(name) << written;
            EXPECT_EQ(at, written.size()) << written;
            const std::optional<music::ChordSymbol> symbol = music::parseChordSymbol(*name);
            ASSERT_TRUE(symbol) << written << " as " << *name;
            EXPECT_TRUE(symbol->bass) << *name;
            // The half-diminished chords have a minor third, as m7♭5 says.
            EXPECT_EQ(music::isMinor(*symbol), quality.starts_with("-") || quality.starts_with("h"))
                << *name;
        }
    }
    const std::pair<const char*, const char*> names[] = {
        {"C^7", "Cmaj7"},   {"D-7", "Dm7"},           {"Bh7", "Bm7♭5"},     {"G7alt", "G7alt"},
        {"Ebo7", "E♭dim7"}, {"C-^7", "Cm(maj7)"},     {"F69", "F6/9"},      {"Bb-7/F", "B♭m7/F"},
        {"F#7b9", "F♯7♭9"}, {"A7b9sus", "A7♭9sus4"},  {"C+", "Caug"},       {"Dsus", "Dsus4"},
        {"E-", "Em"},       {"Ab^7#11", "A♭maj7♯11"}, {"G13#11", "G13♯11"},
    };
    for (const auto& [written, expected] : names) {
        std::size_t at = 0;
        // An optional without a value equals no string, so a chord that cannot be read fails here
        // as well as one given the wrong name.
        EXPECT_EQ(ireal::detail::readChord(written, at), expected) << written;
    }
}

TEST(IRealChart, EachSignReadsAsABarOfBlocks) {
    // Charts without a T sign come out at four beats to the bar. The first time signature becomes
    // the document's and does not show in the shape; a later change opens a section, so "T98C
    // |T58D |" gives a plain first section of 3 beats and then "(5)". Beats stay whole when cells
    // do not divide evenly: C, D and E with two cells each share four beats as 2, 1 and 1. In
    // "T24C |T44x |" the repeated chord fills the new bar's 4 beats instead of keeping its 2.
    const std::pair<const char*, const char*> cases[] = {
        // Bar lines and chords; a bar of one chord is the whole bar.
        {"[T44C^7 |D-7 G7 |C   Z", "|-| Cmaj7=4 Dm7=2 G7=2 C=4"},
        // Beats from cells: a chord spans the empty cells after it.
        {"C   D |", "|-| C=3 D=1"},
        {"C D E |", "|-| C=2 D=1 E=1"},
        // Small chords take one beat each.
        {"C sD-,E-,|", "|-| C=2 Dm=1 Em=1"},
        {"sC,D,E,F,|", "|-| C=1 D=1 E=1 F=1"},
        // 12/8 and 6/8 count three eighths a beat, as the chart's cells do.
        {"T12C F |", "|-| C=2 F=2"},
        {"T12C  sF,|", "|-| C=3 F=1"},
        {"T68C D |", "|-| C=1 D=1"},
        {"T98C |T58D |", "|-| C=3 |-|(5) D=5"},
        {"T34C  D|", "|-| C=2 D=1"},
        // XyQ is three empty cells, LZ an empty cell and a bar line.
        {"CXyQ|D F LZ", "|-| C=4 D=2 F=2"},
        // x repeats the bar before, Kcl is a bar line and an x, r the two bars before.
        {"C D |x |", "|-| C=2 D=2 C=2 D=2"},
        {"CXyQKcl", "|-| C=4 C=4"},
        {"C |D |r|  |E |", "|-| C=4 D=4 C=4 D=4 E=4"},
        // n is no chord, p the chord again, W the chord before over a new bass.
        {"C n |", "|-| C=2 NC=2"},
        {"CpF |", "|-| C=1 C=1 F=2"},
        {"C^7 W/B |", "|-| Cmaj7=2 Cmaj7/B=2"},
        {"A7/C# W/D |", "|-| A7/C♯=2 A7/D=2"},
        {"T24C |T44x |", "|-| C=2 |-|(4) C=4"},
        // Section marks start sections; a time signature change starts one with its own.
        {"*AC |*BD |*iE |*vF |", "|A| C=4 |B| D=4 |Intro| E=4 |Verse| F=4"},
        {"T44C |T34D |E |T44F |", "|-| C=4 |-|(3) D=3 E=3 |-| F=4"},
        {"*AT34C |*BT44D |", "|A| C=3 |B|(4) D=4"},
        // Repeats with their counts, endings, an empty spacing bar before the second ending.
        {"{C |N1D }          |N2E Z", "|-| {C=4 N1:D=4}2 N2:E=4"},
        {"{C |D <3x> }", "|-| {C=4 D=4}3"},
        {"{C |D <*164x> }", "|-| {C=4 D=4}4"},
        // Segno, "To Coda", the jump and the coda; fine; U as fine.
        {"*AC |SD |E Q|F <D.S. al Coda>|*BQG Z",
         "|A| C=4 S:D=4 E=4:toQ F=4:D.S. al Coda |B| Q:G=4"},
        {"C |D <Fine>|E <D.C. al Fine>Z", "|-| C=4 D=4:fine E=4:D.C. al Fine"},
        {"C |D U|E |", "|-| C=4 D=4:fine E=4"},
        // Comments are the notes of the block they sit on; alternate chords too.
        {"C <Solos>|<*60 Vamp>D |", "|-| C=4\"Solos\" D=4\"Vamp\""},
        {"E7  (B7) |", "|-| E7=4\"(B7)\""},
        {"C (Db^7)D |", "|-| C=2 D=2\"(D♭maj7)\""},
        {"C <Solos>D |C <Solos> D |", "|-| C=2 D=2\"Solos\" C=2\"Solos\" D=2"},
        // Spacing and large chords change nothing.
        {"YC |lD |YYY[E ]", "|-| C=4 D=4 E=4"},
    };
    for (const auto& [chart, expected] : cases) {
        // All charts share the same assertion lines, so the trace is what tells which chart
        // failed.
        SCOPED_TRACE(chart);
        // Caught inside the loop, so a chart that cannot be read counts as one failure and the
        // charts after it still run.
        try {
            const ireal::Song song = readOne(chart);
            EXPECT_EQ(shape(song.document), expected);
            // A shape can look right and still hold a form that cannot be followed, such as a jump
            // without its target, so the playing order is worked out as well.
            EXPECT_NO_THROW(playingOrder(song.document));
        } catch (const Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(IRealChart, ChordsAreListedOnceAndShared) {
    // Four bars but two different chords: the second C and the bar repeated by x must add nothing
    // to the list.
    const Document doc = readOne("C |F |C |x |").document;
    ASSERT_EQ(doc.chordList.size(), 2u);
    EXPECT_EQ(doc.chordList[0]->name, "C");
    EXPECT_EQ(doc.chordList[1]->name, "F");
    // The repeated bar has to hold the list's own entry for C, not another chord of the same name.
    EXPECT_EQ(doc.sectionList[0].blockList[3].chord, doc.chordList[0]);
    for (const ChordPtr& chord : doc.chordList) {
        // A chart names its chords and gives no fingering or notes for them, so nothing may be
        // made up.
        EXPECT_TRUE(chord->voicings.empty());
    }
}

TEST(IRealChart, WhatTheChartCannotHoldIsReported) {
    const ireal::Song crowded = readOne("C D E F G |Cf |");
    // Five chords share four beats evenly, 4 / 5 = 0.8 each, so the bar still sums to its time
    // signature. The fermata sign is dropped and its chord keeps the full bar.
    EXPECT_EQ(shape(crowded.document), "|-| C=0.8 D=0.8 E=0.8 F=0.8 G=0.8 C=4");
    EXPECT_TRUE(reportHas(crowded.report, "5 chords in 4 beats: they are written as even beats"));
    EXPECT_TRUE(reportHas(crowded.report, "fermata of bar 2 is not kept"));
    // A jump that the document has no mark for is quoted in the report in the chart's own words.
    EXPECT_TRUE(reportHas(readOne("C <D.S. al 2nd End.>|").report, "D.S. al 2nd End."));
    // Three eighths make a beat: 12 / 3 = 4 and 6 / 3 = 2. Both signatures of the one chart are
    // reported, not only the first.
    EXPECT_TRUE(reportHas(readOne("T12C |T68D |").report,
                          "The time signature 12/8 is counted as 4 beats to the bar."));
    EXPECT_TRUE(reportHas(readOne("T12C |T68D |").report,
                          "The time signature 6/8 is counted as 2 beats to the bar."));
    // A form that cannot be followed keeps its repeats and loses its jumps, and says so.
    const ireal::Song jumpless = readOne("{C |D }|E <D.S. al Coda>|");
    EXPECT_EQ(shape(jumpless.document), "|-| {C=4 D=4}2 E=4");
    EXPECT_TRUE(reportHas(jumpless.report,
                          "cannot be followed, so its segno, coda, fine and "
                          "jumps are left out: Section"));
}

TEST(IRealSong, FieldsAsThisProgramWritesThem) {
    const std::string link =
        "irealb://" + percentEncoded(songFields("Breeze And I, The", "C |", "E-", "Lecuona Ernesto",
                                                "Bossa Nova"));
    const ireal::Playlist playlist = ireal::readPlaylist(link, "link.txt");
    // A link with a single song carries no playlist name, and that reads as an empty string, not
    // as the song's title.
    EXPECT_EQ(playlist.name, "");
    ASSERT_EQ(playlist.songs.size(), 1u);
    const Document& doc = playlist.songs[0].document;
    // An article after the last comma moves to the front of the title. A composer of exactly two
    // words is taken as surname first and turned round.
    EXPECT_EQ(doc.title, "The Breeze And I");
    EXPECT_EQ(doc.composer, "Ernesto Lecuona");
    EXPECT_EQ(doc.subtitle, "Bossa Nova");
    // A minor key is written with a minus in the link, so "E-" has to give the same key as "Em".
    EXPECT_EQ(doc.key, music::parseSongKey("Em"));
    EXPECT_EQ(doc.tempo, "120");
    const Report& report = playlist.songs[0].report;
    EXPECT_TRUE(reportHas(report, "The style \"Bossa Nova\" is kept as the subtitle."));
    // The field between the chart and the tempo has no place in the document, so the report has to
    // mention it.
    EXPECT_TRUE(reportHas(report, "Jazz-Medium Swing"));
    // A composer of more words than two is kept as written.
    const std::string many =
        "irealb://" + percentEncoded(songFields("X", "C |", "Bb", "Muddy Waters (Joe Williams)"));
    // With four words there is no telling which is the surname, so their order is left alone.
    EXPECT_EQ(ireal::readPlaylist(many, "x").songs[0].document.composer,
              "Muddy Waters (Joe Williams)");
}

TEST(IRealPlaylist, LinksInTextAndHtmlAndTheOlderUnscrambledLinks) {
    // The first link holds two songs and a name, the second one song in the older form: another
    // scheme, single "=" between the fields, a plain "n" before the chart, and the chart
    // unscrambled. Both sit in one page, so the reader has to tell the two forms apart link by
    // link.
    const std::string playlist =
        playlistLink({songFields("One", "C |"), songFields("Two", "D |")}, "My List");
    const std::string book =
        "irealbook://" + percentEncoded("Three=Other Ann=Waltz=F=n=[T34F |C7 ]");
    const std::string html = "<html><body><a href=\"" + playlist +
                             "\">My List</a><br>\n<a href=\"" + book + "\">Three</a></body></html>";
    EXPECT_TRUE(ireal::containsLinks(html));
    EXPECT_FALSE(ireal::containsLinks("{title: C}"));
    const ireal::Playlist read = ireal::readPlaylist(html, "list.html");
    // The name comes from the first link; the second has none and must not blank it. Songs keep
    // the order of the text across both links.
    EXPECT_EQ(read.name, "My List");
    ASSERT_EQ(read.songs.size(), 3u);
    EXPECT_EQ(read.songs[0].document.title, "One");
    EXPECT_EQ(read.songs[1].document.title, "Two");
    EXPECT_EQ(read.songs[2].document.title, "Three");
    EXPECT_EQ(read.songs[2].document.composer, "Ann Other");
    // The only time signature of the chart becomes the document's, so the shape below shows 3
    // beats a bar but no "(3)".
    EXPECT_EQ(read.songs[2].document.timeSignature, 3);
    EXPECT_EQ(shape(read.songs[2].document), "|-| F=3 C7=3");
    // One at a time, for a reader that keeps none of them; what the taker throws goes through.
    std::vector<std::string> titles;
    // The taker gets each song as it is read, and the playlist returned carries the name but no
    // songs. A caller can thus go through a long list without holding all of it.
    const ireal::Playlist named = ireal::forEachSong(
        html, "list.html", {}, [&](ireal::Song&& song) { titles.push_back(song.document.title); });
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(named.name, "My List");
    EXPECT_TRUE(named.songs.empty());
    try {
        // The taker throws the same Error type that a song the reader cannot read would. Even with
        // the option to skip such songs set, that error has to reach the caller with its text
        // unchanged and not be counted as a bad song.
        ireal::forEachSong(html, "list.html", {true},
                           [](ireal::Song&&) { throw Error("the taker's own"); });
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "the taker's own");
    }
    // A text file of links, one a line.
    const ireal::Playlist lines =
        ireal::readPlaylist(songLink("C |") + "\n" + songLink("D |") + "\n", "links.txt");
    EXPECT_EQ(lines.songs.size(), 2u);
}

TEST(IRealPlaylist, TheSharedPlaylistsReadEverySong) {
    // The count is pinned apart from the name because the two need not agree: "Blues 50" holds 54
    // songs.
    const std::tuple<const char*, const char*, std::size_t> files[] = {
        {"blues50.txt", "Blues 50", 54},
        {"country.txt", "Country 50", 50},
    };
    for (const auto& [file, name, count] : files) {
        SCOPED_TRACE(file);
        const ireal::Playlist playlist = ireal::readPlaylist(readText(fixtures + file), file);
        EXPECT_EQ(playlist.name, name);
        EXPECT_EQ(playlist.songs.size(), count);
        // This is the playlist's own report, where left-out songs are noted. Notes on a single
        // song are kept in that song's report and may well be there.
        EXPECT_TRUE(playlist.report.empty());
        for (const ireal::Song& song : playlist.songs) {
            EXPECT_FALSE(song.document.title.empty());
            EXPECT_FALSE(song.document.sectionList.empty()) << song.document.title;
            EXPECT_NO_THROW(playingOrder(song.document)) << song.document.title;
            for (const ChordPtr& chord : song.document.chordList) {
                EXPECT_TRUE(music::parseChordSymbol(chord->name)) << chord->name;
            }
            // Every bar sums to its time signature.
            for (const Section& section : song.document.sectionList) {
                // A section without its own time signature follows the document's.
                const int beats = section.timeSignature.value_or(song.document.timeSignature);
                double total = 0;
                for (const Block& block : section.blockList) {
                    total += block.length;
                }
                // Blocks carry no bar lines, so the test is on the section's sum: twelve bars of 4
                // give 48 with remainder 0, while a lost beat gives 47 and remainder 3. The
                // tolerance allows for lengths that are fractions of a beat.
                EXPECT_NEAR(std::fmod(total, beats), 0.0, 1e-9) << song.document.title;
            }
        }
    }
}

// Returns a reference into the playlist, so the playlist has to outlive it; pass a named one, not
// a temporary. The first song of that title is taken. A title that is not there throws, which ends
// the test with that title in the message.
const Document& songTitled(const ireal::Playlist& playlist, const std::string& title) {
    for (const ireal::Song& song : playlist.songs) {
        if (song.document.title == title) {
            return song.document;
        }
    }
    throw Error("no song " + title);
}

TEST(IRealPlaylist, SongsCheckedByHandComeOutBarForBar) {
    const ireal::Playlist blues = ireal::readPlaylist(readText(fixtures + "blues50.txt"), "b");
    // A twelve-bar blues in G, repeated.
    const Document& blow = songTitled(blues, "Blow, Wind, Blow");
    EXPECT_EQ(shape(blow), "|A| {G=4 C7=4 G=4 G=4 C7=4 C7=4 G=4 G=4 D7=4 C7=4 G=4 D7=4}2");
    EXPECT_EQ(blow.composer, "Muddy Waters (McKinley Morganfield)");
    EXPECT_EQ(blow.key, music::parseSongKey("G"));
    EXPECT_EQ(blow.tempo, "102");
    // First and second endings.
    const Document& booze = songTitled(blues, "Blues and Booze");
    // The first ending closes the repeat, so "}2" sits on its block and the second ending follows
    // outside the braces.
    EXPECT_EQ(shape(booze),
              "|-| {D=4 G7=4 D=4 D7=4 G7=4 G7=4 D=4 D=4 A7=4 G=4 D7=4 N1:A7=4}2 "
              "N2:D7=4");
    EXPECT_EQ(booze.composer, "Ma Rainey");
    // A minor key, a fine and a D.C. al Fine, slashes before a chord.
    const Document& love = songTitled(blues, "All Your Love");
    EXPECT_EQ(love.key, music::parseSongKey("Em"));
    // The bar "A9=1 A9=1 A7=2" still makes four beats: each slash sounds the A9 again for one
    // beat. The fine lies on the last block of the repeated section and the jump on the last block
    // of the song, which is where playing turns back.
    EXPECT_EQ(shape(love),
              "|A| {Em=4 Em=4 Em=4 Em=4 Am=4 Am=4 Em=4 Em=4 B7=4 Am=4 Em=4 Em=4:fine}2 "
              "|B| E=4 E=4 E=4 E=4 A9=4 A9=1 A9=1 A7=2 E=4 E=4 B7=4 A7=4 E=4 E=4:D.C. al Fine");
}

TEST(IRealBounds, AFileOrASongTooLargeIsRefused) {
    std::string huge(ireal::maxFileBytes + 1, ' ');
    // The start is exactly 12 characters long, so the size stays one byte over the limit. The text
    // begins as a link does, and the error has to be about the size and not about a missing link.
    huge.replace(0, 12, "irealb://C=D");
    try {
        ireal::readPlaylist(huge, "huge.html");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("huge.html"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("at most 64 MiB"), std::string::npos);
    }
    std::string bars;
    // Each bar takes three characters and gives one block, so blocks count bars, and the x bars
    // count like written ones. The last check cuts three characters to leave 9999 bars, then adds
    // r, which fills two: 10001 in all.
    for (int i = 0; i < ireal::maxBars; ++i) {
        bars += i % 2 == 0 ? "C |" : "x |";
    }
    EXPECT_EQ(readOne(bars).document.sectionList[0].blockList.size(),
              static_cast<std::size_t>(ireal::maxBars));
    try {
        // One bar past the limit is refused, while the exact limit was read just above.
        readOne(bars + "D |");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("more than 10000 bars"), std::string::npos)
            << error.what();
    }
    // A bar of more chords than any bar has beats.
    std::string crowded;
    for (int i = 0; i < 65; ++i) {
        crowded += "C,";
    }
    // Each "C," is two characters, so the first 128 hold 64 chords, the most a bar may have. All
    // 65 are refused below.
    EXPECT_EQ(readOne(crowded.substr(0, 128) + "|").document.sectionList[0].blockList.size(), 64u);
    try {
        readOne(crowded + "|");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("more than 64 chords"), std::string::npos)
            << error.what();
    }
    // Two bars a sign cannot pass the bound either.
    EXPECT_THROW(readOne(bars.substr(0, bars.size() - 3) + "r| |"), Error);
}

TEST(IRealErrors, NameThePlaylistTheSongAndThePlace) {
    // The bad song stands between two good ones, which shows both that the fault is pinned to the
    // right song and that reading can go on after it.
    const std::string bad = playlistLink(
        {songFields("Good", "C |"), songFields("Broken", "C |D ?|"), songFields("After", "E |")},
        "Mixed");
    try {
        ireal::readPlaylist(bad, "mixed.html");
        ADD_FAILURE();
    } catch (const Error& error) {
        // Songs and characters count from 1, and the character is a place in the plain chart: in
        // "C |D ?|" the blanks and the bar line count, so "?" is the sixth.
        EXPECT_EQ(std::string(error.what()),
                  "mixed.html: playlist \u201CMixed\u201D, song 2 \u201CBroken\u201D: character 6 "
                  "of the chart: \"?\" is no chord, bar line or sign of the format");
    }
    // By default one bad song fails the whole playlist, as above. With skipBad the good songs are
    // kept in order, and the playlist's report gets one note for the song that was left out.
    ireal::Options skip;
    skip.skipBad = true;
    const ireal::Playlist rest = ireal::readPlaylist(bad, "mixed.html", skip);
    ASSERT_EQ(rest.songs.size(), 2u);
    EXPECT_EQ(rest.songs[1].document.title, "After");
    ASSERT_EQ(rest.report.notes.size(), 1u);
    EXPECT_NE(rest.report.notes[0].find("song 2 \u201CBroken\u201D is left out"), std::string::npos)
        << rest.report.notes[0];

    const std::pair<std::string, std::string> faults[] = {
        {"irealb://Song%2=x", "list.txt, byte 14: the escape \"%2=\""},
        {"irealb://" + percentEncoded(songFields("S", "C |<never closed")),
         "character 4 of the chart: a comment \"<\" that is not closed"},
        {"irealb://" + percentEncoded(songFields("S", "C |T4")),
         "a time signature \"T4\" that is not two digits"},
        {"irealb://" + percentEncoded(songFields("S", "C |N")), "an ending \"N\" without"},
        {"irealb://" + percentEncoded("S=C==Swing=C==nonsense"), "does not start as a scrambled"},
        {"irealb://" + percentEncoded(songFields("S", "")), "the chart has no bar"},
        {"<html>no links</html>", "holds no iReal Pro link"},
        {"irealb://" + percentEncoded("S=\xff\xfe==Swing=C==1r34LbKcu7C |"), "not UTF-8"},
    };
    for (const auto& [text, words] : faults) {
        try {
            ireal::readPlaylist(text, "list.txt");
            ADD_FAILURE() << text;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(words), std::string::npos) << error.what();
            // Whatever the fault, the message has to open with the file's name, so that someone
            // reading many files knows where to look.
            EXPECT_TRUE(std::string(error.what()).starts_with("list.txt")) << error.what();
        }
    }
}

TEST(IRealFormat, OneSongReadsAsADocumentAndEveryFormatAsASongList) {
    test::TempDir dir;
    const std::string one = songLink("C |F |");
    const std::string two = playlistLink({songFields("A", "C |"), songFields("B", "D |")}, "Two");
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is returned and a reading call can wrap this one directly.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    // The extension is compared without regard to case, and both spellings of it lead to the iReal
    // reader.
    EXPECT_EQ(formatOf("list.html"), formatNamed("ireal"));
    EXPECT_EQ(formatOf("list.HTM"), formatNamed("ireal"));
    // By extension, by the link the bytes start with, or as told.
    const ReadResult html = readDocument(write("one.html", "<a href=\"" + one + "\">x</a>"));
    EXPECT_EQ(html.document.title, "Song");
    EXPECT_FALSE(html.report.empty());
    // A .txt file is recognised by its content, and a blank line before the link does not hide it.
    EXPECT_EQ(readDocument(write("one.txt", "\n" + one + "\n")).document.title, "Song");
    // Naming the format overrides the guess, so text before the link is no obstacle here. The same
    // bytes in a .txt file with no format named are refused below.
    EXPECT_EQ(readDocument(write("one.link", "x " + one), {formatNamed("ireal")}).document.title,
              "Song");
    EXPECT_THROW(readDocument(write("not-first.txt", "x " + one)), Error);
    try {
        // A document is one song, so a list of two is an error that gives the count and points to
        // the option for choosing one. The file stays in the directory and is read again as a list
        // below.
        readDocument(write("two.html", two));
        ADD_FAILURE();
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("holds 2 iReal Pro songs"), std::string::npos) << message;
        EXPECT_NE(message.find("--song"), std::string::npos) << message;
    }
    const SongList list = readSongs(dir / "two.html");
    EXPECT_EQ(list.name, "Two");
    ASSERT_EQ(list.songs.size(), 2u);
    EXPECT_EQ(list.songs[1].document.title, "B");
    // A format that holds a single song also reads as a list: one entry, and no name.
    const SongList cho = readSongs(write("song.cho", "{title: Alone}\n[C]la\n"));
    EXPECT_EQ(cho.name, "");
    ASSERT_EQ(cho.songs.size(), 1u);
    EXPECT_EQ(cho.songs[0].document.title, "Alone");
    // Skipping the bad ones goes through ReadOptions.
    const std::string bad = playlistLink({songFields("A", "C |"), songFields("B", "?")}, "Bad");
    // This call also writes bad.html, which the read with skipBad below uses again, so the two
    // have to stay in this order.
    EXPECT_THROW(readSongs(write("bad.html", bad)), Error);
    ReadOptions skip;
    skip.skipBad = true;
    const SongList kept = readSongs(dir / "bad.html", skip);
    EXPECT_EQ(kept.songs.size(), 1u);
    EXPECT_EQ(kept.report.notes.size(), 1u);
}

}  // namespace
}  // namespace quillbar

#include "document/song_music.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/text.h"
#include "document/parsers.h"

namespace quillbar {
namespace {

using namespace music;

// A song whose chord list holds `names` (written as the form takes them, "Bb", "F#m") and whose
// one section plays them in that order.
Document song(const std::vector<std::string>& names) {
    Document document;
    Section section;
    for (const std::string& name : names) {
        auto chord = std::make_shared<Chord>(parseName(name));
        document.chordList.push_back(chord);
        section.blockList.emplace_back(4, chord);
    }
    document.sectionList.push_back(std::move(section));
    return document;
}

std::string names(const Document& document) {
    std::vector<std::string> list;
    for (const ChordPtr& chord : document.chordList) {
        list.push_back(chord->name);
    }
    return join(list, " ");
}

TransposeRequest by(int semitones, Spelling prefer = Spelling::Flats) {
    return {semitones, std::nullopt, std::nullopt, prefer};
}

TEST(Transpose, MovesProgressionsAndSpellsThemForTheNewKey) {
    struct Case {
        std::vector<std::string> chords;
        int semitones;
        const char* expected;
        const char* keys;
        Spelling prefer = Spelling::Flats;
    };
    const Case cases[] = {
        {{"G", "C", "D", "Em"}, 2, "A D E F♯m", "G A"},
        {{"F", "Bb", "C7", "Dm"}, -2, "E♭ A♭ B♭7 Cm", "F E♭"},
        {{"C", "Am", "F", "G7"}, 3, "E♭ Cm A♭ B♭7", "C E♭"},
        {{"C/E"}, 2, "D/F♯", "C D"},
        {{"G7(b9)"}, 2, "A7(♭9)", "G A"},
        {{"Am7b5", "D7(#9)", "Gm(maj7)", "Cadd9", "Fsus4", "Bb°", "Eno3"},
         5,
         "Dm7♭5 G7(♯9) Cm(maj7) Fadd9 B♭sus4 E♭° Ano3",
         "Am Dm"},
        // Each note keeps its degree: the flat seventh of C, the leading note of G.
        {{"C", "Bb"}, 2, "D C", "C D"},
        {{"C", "Bb"}, 9, "A G", "C A"},
        {{"G", "F#"}, 2, "A G♯", "G A"},
        // Six sharps or six flats: the preference decides; the notes follow the key.
        {{"C", "E", "B"}, 6, "G♭ B♭ F", "C G♭"},
        {{"C", "E", "B"}, 6, "F♯ A♯ E♯", "C F♯", Spelling::Sharps},
        {{"Cm"}, 3, "E♭m", "Cm E♭m"},
        {{"Cm"}, 3, "D♯m", "Cm D♯m", Spelling::Sharps},
        // The plainer spelling, whichever way the song's key is written.
        {{"A#", "D#"}, 2, "C F", "A♯ C"},
        // The flat third of C in G♭ would be B𝄫: written A.
        {{"C", "Eb"}, 6, "G♭ A", "C G♭"},
        {{"C", "F/C", "G/B", "C6/9"}, -1, "B E/B F♯/A♯ B6/9", "C B"},
        // Names that start no chord are left as they are.
        {{"G", "N.C.", "Intro riff", "Bridge", "Coda", "Amazing"},
         2,
         "A N.C. Intro riff Bridge Coda Amazing",
         "G A"},
    };
    for (const Case& c : cases) {
        Document document = song(c.chords);
        const TransposeResult result = transposeDocument(document, by(c.semitones, c.prefer));
        EXPECT_EQ(names(document), c.expected) << names(song(c.chords)) << " " << c.semitones;
        EXPECT_EQ(keyName(result.from) + " " + keyName(result.to), c.keys)
            << names(song(c.chords)) << " " << c.semitones;
        // Blocks keep their chords.
        for (const Block& block : document.sectionList[0].blockList) {
            EXPECT_NE(std::find(document.chordList.begin(), document.chordList.end(), block.chord),
                      document.chordList.end());
        }
    }
}

TEST(Transpose, ReadsKeysAndFindsTheSongsKey) {
    EXPECT_EQ(parseKey("Eb"), (Key{{2, -1}, false}));
    EXPECT_EQ(parseKey("E♭"), parseKey("Eb"));
    EXPECT_EQ(parseKey("C#m"), (Key{{0, 1}, true}));
    for (const char* wrong : {"", "H", "c", "Cmaj", "C#b", "Em7", "C/E"}) {
        EXPECT_EQ(parseKey(wrong), std::nullopt) << wrong;
    }

    // The first chord played in the first section that plays one, passing names without a root.
    Document document = song({"C", "N.C.", "Em7"});
    const std::vector<ChordPtr>& list = document.chordList;
    document.sectionList = {
        Section({}, "Count-in"),
        Section({Block(2), Block(4, list[1]), Block(4, list[2]), Block(4, list[0])}, "Verse")};
    EXPECT_EQ(detectKey(document), parseKey("Em"));
    document.sectionList[1].blockList.erase(document.sectionList[1].blockList.begin() + 2);
    EXPECT_EQ(detectKey(document), parseKey("C"));
    // A song without blocks: the chord list.
    document.sectionList.clear();
    std::swap(document.chordList[0], document.chordList[1]);
    EXPECT_EQ(detectKey(document), parseKey("C"));
    EXPECT_EQ(detectKey(song({"N.C."})), std::nullopt);

    // A named key overrides the song's; a target key is respelled when the other is plainer.
    Document inA = song({"A", "E7"});
    TransposeResult result = transposeDocument(inA, {std::nullopt, parseKey("A#"), std::nullopt});
    EXPECT_EQ(names(inA), "B♭ F7");
    EXPECT_EQ(keyName(result.to), "B♭");
    Document relative = song({"C", "G7"});
    result = transposeDocument(relative, {std::nullopt, parseKey("Bm"), parseKey("Am")});
    EXPECT_EQ(names(relative), "D A7");
    EXPECT_THROW(transposeDocument(relative, {std::nullopt, parseKey("Bm"), std::nullopt}),
                 KeyModeError);
    EXPECT_EQ(names(relative), "D A7");
}

TEST(Transpose, MovesPianoAndGuitarVoicings) {
    struct Case {
        const char* instrument;
        const char* voicing;
        int semitones;
        const char* expected;  // nothing: left as it was
    };
    const Case cases[] = {
        {"piano", "C,E,G", 5, "F,A,C"},
        {"piano", "Bb,D,F,Ab", 2, "C,E,G,B♭"},
        {"piano", "G,B,D,F", -1, "F♯,A♯,C♯,E"},
        {"piano", "C,H,G", 2, nullptr},
        {"guitar", "x32010", 2, "x,5,4,2,3,2"},
        {"guitar", "320003", -3, "12,11,9,9,9,12"},
        {"guitar", "x,x,14,14,14,x", 0, "x,x,2,2,2,x"},  // an octave lower is lower still
        {"guitar", "022100", -5, "7,9,9,8,7,7"},
        {"guitar", "X,0,2,2,1,0", 11, "X,11,13,13,12,11"},
        {"guitar", "x,o,2,2,1,o", 2, nullptr},   // marks that are not frets
        {"guitar", "0,24,x,x,x,x", 1, nullptr},  // no octave keeps it on the neck
        {"guitar", "x,5,,,,", 1, nullptr},
        {"ukulele", "0003", 2, nullptr},
    };
    for (const Case& c : cases) {
        Document document = song({"C"});
        document.chordList[0]->voicings.set(c.instrument, parseFingering(c.voicing, c.instrument));
        const VoicingList before = *document.chordList[0]->voicings.find(c.instrument);
        const TransposeResult result = transposeDocument(document, by(c.semitones));
        const VoicingList& after = *document.chordList[0]->voicings.find(c.instrument);
        if (c.expected) {
            EXPECT_EQ(join(after, ","), c.expected) << c.voicing;
            EXPECT_TRUE(result.leftAsItWas.empty()) << c.voicing;
        } else {
            EXPECT_EQ(after, before) << c.voicing;
            const LeftAsItWas left{document.chordList[0]->name, c.instrument};
            EXPECT_EQ(result.leftAsItWas, std::vector<LeftAsItWas>{left}) << c.voicing;
        }
    }
}

TEST(Transpose, RefusesToGiveTwoChordsOneName) {
    // Spelled by degree, A♯ and B♭ stay apart (from E♭ to F they become B♯ and C) until a double
    // sharp is written plainly: E♭ to F♯ makes A♯ B𝄪, that is C♯, as B♭ becomes.
    Document document = song({"Eb", "A#", "Bb7", "Bb"});
    document.chordList[0]->voicings.set("piano", {"E♭", "G", "B♭"});
    Document apart = document;
    transposeDocument(apart, by(2));
    EXPECT_EQ(names(apart), "F B♯ C7 C");
    const Document before = document;
    try {
        transposeDocument(document, by(3, Spelling::Sharps));
        ADD_FAILURE() << "transposed";
    } catch (const TranspositionError& error) {
        EXPECT_STREQ(error.what(),
                     "The chords A♯ and B♭ would both be named C♯: nothing was transposed.");
    }
    EXPECT_EQ(document, before);

    // A block holding an equal copy of a listed chord is no collision, and moves with it.
    Document copies = song({"G", "D"});
    copies.sectionList[0].blockList[1].chord = std::make_shared<Chord>(*copies.chordList[1]);
    transposeDocument(copies, by(2));
    EXPECT_EQ(copies.sectionList[0].blockList[1].chord->name, "E");
}

TEST(Transpose, ComesBackByTheOppositeStep) {
    Document original = song({"G", "Em7", "C/E", "D7sus4", "Bb", "F#m7b5", "N.C."});
    const std::pair<const char*, const char*> voicings[] = {
        {"piano", "G,B,D"},  {"piano", "E,G,B,D"},  {"piano", "E,G,C"},        {"piano", "D,G,A,C"},
        {"piano", "Bb,D,F"}, {"piano", "F#,A,C,E"}, {"guitar", "x,x,x,x,x,x"},
    };
    const char* const guitar[] = {"320003", "022033", "x32010", "xx0213",
                                  "x13331", "2x221x", "xxxxxx"};
    for (std::size_t i = 0; i < original.chordList.size(); ++i) {
        Chord& chord = *original.chordList[i];
        chord.voicings.set(voicings[i].first,
                           parseFingering(voicings[i].second, voicings[i].first));
        chord.voicings.set("guitar", parseFingering(guitar[i], "guitar"));
    }
    const Key g = *parseKey("G");
    int checked = 0;
    for (const Spelling prefer : {Spelling::Flats, Spelling::Sharps}) {
        for (int n = -11; n <= 11; ++n) {
            // Whether the step writes some note of the song with a double sharp or flat first.
            const Transposition step(g, n, prefer);
            const int letters = ((step.to().tonic.letter - g.tonic.letter) % 7 + 7) % 7;
            bool respelled = false;
            for (const char* name : {"G", "E", "C", "D", "B♭", "F♯", "B", "A", "F"}) {
                const Note note = *parseNote(name);
                const Note moved =
                    noteOn((note.letter + letters) % 7, (pitchClass(note) + step.semitones()) % 12);
                respelled = respelled || std::abs(moved.accidental) > 1;
            }
            Document document = original;
            transposeDocument(document, by(n, prefer));
            EXPECT_EQ(document.chordList[0]->name, keyName(step.to()));
            transposeDocument(document, by(-n, prefer));
            if (!respelled) {
                EXPECT_EQ(document, original) << n << " " << names(document);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 30);
}

// Transposition moves the chords only: the form on the blocks and a section's own time signature
// stay as they were.
TEST(Transpose, CarriesTheFormUnchanged) {
    Document document = song({"C", "Am", "F", "G7"});
    std::vector<Block>& blocks = document.sectionList[0].blockList;
    blocks[0].marks.repeatStart = true;
    blocks[0].marks.segno = true;
    blocks[1].marks.ending = {1, 2};
    blocks[1].marks.repeatEnd = 3;
    blocks[2].marks.ending = {3};
    blocks[2].marks.toCoda = true;
    blocks[3].marks.jump = Jump::DalSegnoAlCoda;
    Section coda({Block(3, document.chordList[0])}, "Coda");
    coda.timeSignature = 3;
    coda.blockList[0].marks.coda = true;
    coda.blockList[0].marks.fine = true;
    document.sectionList.push_back(coda);
    const Document original = document;

    transposeDocument(document, by(3));
    EXPECT_EQ(names(document), "E\u266D Cm A\u266D B\u266D7");
    ASSERT_EQ(document.sectionList.size(), original.sectionList.size());
    for (std::size_t s = 0; s < original.sectionList.size(); ++s) {
        const Section& was = original.sectionList[s];
        const Section& is = document.sectionList[s];
        EXPECT_EQ(is.timeSignature, was.timeSignature);
        EXPECT_EQ(is.name, was.name);
        ASSERT_EQ(is.blockList.size(), was.blockList.size());
        for (std::size_t b = 0; b < was.blockList.size(); ++b) {
            EXPECT_EQ(is.blockList[b].marks, was.blockList[b].marks) << s << " " << b;
            EXPECT_EQ(is.blockList[b].length, was.blockList[b].length);
        }
    }
    transposeDocument(document, by(-3));
    EXPECT_EQ(document, original);
}

// A stated key is the song's key: it spells the move and moves with the chords. A song without
// one keeps none.
TEST(Transpose, MovesTheStatedKey) {
    const auto keyOf = [](const Document& d) { return d.key ? keyName(*d.key) : "none"; };
    Document document = song({"Cm", "E♭", "G7"});
    document.key = parseSongKey("E♭");  // stated: not the detected C minor
    const TransposeResult up = transposeDocument(document, by(1, Spelling::Sharps));
    EXPECT_EQ(keyName(up.from), "E♭");
    EXPECT_EQ(keyOf(document), "E");
    EXPECT_EQ(names(document), "C♯m E G♯7");

    const TransposeRequest toKey{std::nullopt, parseKey("D♭"), std::nullopt, Spelling::Flats};
    transposeDocument(document, toKey);
    EXPECT_EQ(keyOf(document), "D♭");
    EXPECT_EQ(names(document), "B♭m D♭ F7");

    // Moved from another key than its own, the stated key goes the same way.
    const TransposeRequest fromA{std::nullopt, parseKey("B"), parseKey("A"), Spelling::Flats};
    transposeDocument(document, fromA);
    EXPECT_EQ(keyOf(document), "E♭");

    Document unstated = song({"G", "C"});
    transposeDocument(unstated, by(2));
    EXPECT_EQ(keyOf(unstated), "none");
}

TEST(Transpose, SaysWhatItDidInOneLine) {
    Document document = song({"Em", "N.C."});
    document.chordList[0]->voicings.set("guitar", parseFingering("0,2,2,0,0,o", "guitar"));
    document.chordList[0]->voicings.set("piano", parseFingering("E,G,B", "piano"));
    EXPECT_EQ(describe(transposeDocument(document, by(2))),
              "Transposed from Em to F♯m; left as it was: the guitar voicing of F♯m, the name "
              "\"N.C.\".");
    EXPECT_EQ(describe(transposeDocument(document, by(-2))),
              "Transposed from F♯m to Em; left as it was: the guitar voicing of Em, the name "
              "\"N.C.\".");
}

TEST(FillVoicings, FillsOnlyChordsWithoutVoicings) {
    auto mine = std::make_shared<Chord>("C", VoicingMap{{"piano", {"E", "G", "C"}}});
    auto bare = std::make_shared<Chord>("G7");
    auto unknown = std::make_shared<Chord>("Gsus♯11");
    auto slash = std::make_shared<Chord>("C/E");
    Document document({mine, bare, unknown, slash});
    EXPECT_EQ(fillVoicings(document), 2);
    EXPECT_EQ(mine->voicings, (VoicingMap{{"piano", {"E", "G", "C"}}}));
    EXPECT_EQ(bare->voicings, (VoicingMap{{"guitar", {"3", "2", "0", "0", "0", "1"}},
                                          {"piano", {"G", "B", "D", "F"}}}));
    EXPECT_TRUE(unknown->voicings.empty());
    EXPECT_EQ(slash->voicings, (VoicingMap{{"piano", {"E", "C", "E", "G"}}}));
    EXPECT_EQ(fillVoicings(document), 0);
}

}  // namespace
}  // namespace quillbar

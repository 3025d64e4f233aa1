#include "chart/shown_chords.h"

#include <gtest/gtest.h>

#include "chart/chord_boxes.h"
#include "chart/chord_progression.h"
#include "chart/guitar_chart.h"
#include "chart/piano_chart.h"
#include "chart/renderer.h"
#include "common/error.h"
#include "formats/chordpro/reader.h"
#include "layout/recording_canvas.h"
#include "music/voicing_table.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;
using Texts = std::vector<std::string>;

const double frameA4 = 190 * mm;

ChordPtr chord(const std::string& name, VoicingMap voicings = {}) {
    return std::make_shared<Chord>(name, std::move(voicings));
}

// The texts an item draws centred at the font size `size`, in the order it draws them: the
// guitar chart row by row, the piano chart's names, the grid's chord names.
Texts drawn(layout::LayoutItem& item, double size) {
    item.wrap(frameA4, 1e6);
    RecordingCanvas canvas;
    item.draw(canvas);
    Texts texts;
    double current = 0;
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::SetFont) {
            current = op.a;
        } else if (op.kind == DrawOp::Kind::CentredString && current == size) {
            texts.push_back(op.text);
        }
    }
    return texts;
}

// What each chart of a render draws of its chords, and its headings.
struct Drawn {
    Texts headings;
    Texts guitar;
    Texts piano;
    Texts grid;
};

// Drawn with the guitar chart as lines of tablature, whose texts read row by row.
Drawn render(const Document& document, const ChartView& view) {
    const Style style{.guitarChart = GuitarChartStyle::Lines};
    Drawn result;
    for (const auto& item : Renderer(document, style, view).items()) {
        if (auto* paragraph = dynamic_cast<layout::Paragraph*>(item.get())) {
            result.headings.push_back(paragraph->text());
        } else if (auto* guitar = dynamic_cast<GuitarChart*>(item.get())) {
            result.guitar = drawn(*guitar, guitar->fontSize);
        } else if (auto* piano = dynamic_cast<PianoChart*>(item.get())) {
            result.piano = drawn(*piano, piano->chordNameFontSize);
        } else if (auto* grid = dynamic_cast<ChordProgression*>(item.get())) {
            const Texts names = drawn(*grid, style.chordNameFontSize);
            result.grid.insert(result.grid.end(), names.begin(), names.end());
        }
    }
    return result;
}

// A song in E♭ played with the capo at fret 3: E♭'s voicing moved down three frets is a C shape;
// B♭7's has a string below the capo, and is fingered as the common G7 shape; A♭/C's too, but a
// slash chord has no common shape: it stays as written.
Document capoSong() {
    const ChordPtr eFlat =
        chord("E♭", {{"guitar", {"x", "6", "5", "3", "4", "3"}}, {"piano", {"E♭", "G", "B♭"}}});
    const ChordPtr bFlat7 = chord("B♭7", {{"guitar", {"x", "1", "3", "1", "3", "1"}}});
    const ChordPtr aFlatOverC = chord("A♭/C", {{"guitar", {"x", "3", "1", "1", "1", "x"}}});
    const ChordPtr noChord = chord("N.C.");
    Document document(
        {eFlat, bFlat7, aFlatOverC, noChord},
        {Section({Block(4, eFlat), Block(4, bFlat7), Block(4, aFlatOverC), Block(4, noChord)},
                 "Verse")});
    document.key = music::parseSongKey("E♭");
    document.capo = 3;
    return document;
}

TEST(ShownChords, CapoShowsShapesInTheGuitarChartAndBothNamesInTheGrid) {
    const Document document = capoSong();
    const Drawn both = render(document, ChartView{});
    // Row by row from the high e string: E♭'s column is x,3,2,0,1,0 headed C, sounding E♭;
    // B♭7's 3,2,0,0,0,1 headed G7; A♭/C's as written, under its sounding name alone.
    const Texts strings = {"0", "1", "x", "1", "0", "1", "0", "0", "1",
                           "2", "0", "1", "3", "2", "3", "x", "3", "x"};
    Texts names = strings;
    names.insert(names.end(), {"C", "G7", "A♭/C", "E♭", "B♭7", ""});
    EXPECT_EQ(both.guitar, names);
    EXPECT_EQ(both.piano, Texts{"E♭"});  // never moved
    EXPECT_EQ(both.grid, (Texts{"E♭ (C)", "B♭7 (G7)", "A♭/C (F/A)", "N.C."}));
    EXPECT_EQ(both.headings.front(), "Guitar chord voicings, capo 3");
    const Report notes = chordNameNotes(document, ChartView{});
    EXPECT_EQ(notes.notes,
              Texts{"The guitar voicing of chord A♭/C (x,3,1,1,1,x) cannot be fingered behind "
                    "the capo at fret 3: it is drawn as written."});

    // The guitarist's own part: the shapes alone.
    const Drawn shapes = render(document, ChartView{.capoNames = CapoNames::Shapes});
    names = strings;
    names.insert(names.end(), {"C", "G7", "A♭/C"});
    EXPECT_EQ(shapes.guitar, names);
    EXPECT_EQ(shapes.piano, Texts{"E♭"});
    EXPECT_EQ(shapes.grid, (Texts{"C", "G7", "F/A", "N.C."}));

    // Numbers read alike in the sounding key and the shapes' key: each chord is named once.
    const Drawn numbers = render(document, ChartView{.names = music::NameStyle::Nashville});
    EXPECT_EQ(numbers.grid, (Texts{"1", "5⁷", "4/6", "N.C."}));
    EXPECT_EQ(Texts(numbers.guitar.end() - 3, numbers.guitar.end()), (Texts{"1", "5⁷", "4/6"}));
    EXPECT_EQ(numbers.piano, Texts{"1"});

    const Drawn jazz = render(document, ChartView{.names = music::NameStyle::Jazz});
    EXPECT_EQ(jazz.grid, (Texts{"E♭ (C)", "B♭7 (G7)", "A♭/C (F/A)", "N.C."}));
}

// The chord boxes a song's default render draws: each shape's name, the name it sounds as beside
// it, and its marks.
struct Box {
    std::string name;
    std::string sounds;
    VoicingList marks;
    friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> boxes(const Document& document) {
    const Style style;
    std::vector<Box> found;
    for (const auto& item : Renderer(document, style).items()) {
        if (const auto* chart = dynamic_cast<ChordBoxes*>(item.get())) {
            for (std::size_t i = 0; i < chart->chords.size(); ++i) {
                found.push_back({chart->chords[i]->name,
                                 chart->soundingNames.empty() ? "" : chart->soundingNames[i],
                                 *chart->chords[i]->voicings.find(Instrument::Guitar)});
            }
        }
    }
    return found;
}

Texts gridNames(const Document& document) {
    Texts names;
    // The items refer to the style they were made with: it outlives them here.
    const Style style;
    for (const auto& item : Renderer(document, style).items()) {
        if (auto* grid = dynamic_cast<ChordProgression*>(item.get())) {
            const Texts drawnNames = drawn(*grid, style.chordNameFontSize);
            names.insert(names.end(), drawnNames.begin(), drawnNames.end());
        }
    }
    return names;
}

// The song's voicings are what sounds; behind the capo each is fingered as its shape: moved down
// the capo's frets when it can be, else the common voicing of the shape, and said only when the
// shape has none.
TEST(ShownChords, TheCapoFingersEachVoicingAsItsShape) {
    struct Case {
        const char* what;
        Document document;
        std::vector<Box> boxes;
        Texts grid;
        Texts notes;
    };
    // A song in F with the capo at fret 3, its voicings the table's (open chords and barres that
    // sound F, C, B♭ and Dm): played as D, A, G and Bm shapes.
    Document inF([] {
        std::vector<ChordPtr> list;
        for (const char* name : {"F", "C", "B♭", "Dm"}) {
            list.push_back(chord(name, {{"guitar", *music::suggestGuitarVoicing(name)}}));
        }
        return list;
    }());
    inF.sectionList = {Section({Block(4, inF.chordList[0]), Block(4, inF.chordList[1]),
                                Block(4, inF.chordList[2]), Block(4, inF.chordList[3])},
                               "A")};
    inF.key = music::parseSongKey("F");
    inF.capo = 3;

    // A ChordPro song's own diagrams, read as sounding: Dm up the neck moves down the capo's two
    // frets to a Cm shape; the open Am is fingered as the Gm barre.
    Report read;
    const Document ferry = readChordPro(
        "{title: Night Ferry}\n{key: Dm}\n{capo: 2}\n"
        "{define: Dm base-fret 5 frets x 1 3 3 2 1}\n{define: Am frets x 0 2 2 1 0}\n"
        "[Dm]Over the [Am]water\n",
        "ferry.cho", read);

    // An open-string voicing whose shape the table has no voicing for: said once, however often
    // the chord is played, and drawn as written under the name it sounds as.
    const ChordPtr sharpNine = chord("E7♯9", {{"guitar", {"0", "7", "6", "7", "8", "0"}}});
    const ChordPtr a = chord("A", {{"guitar", {"x", "0", "2", "2", "2", "0"}}});
    Document hendrix({sharpNine, a}, {Section({Block(4, sharpNine), Block(4, a)}, "A"),
                                      Section({Block(4, sharpNine)}, "B")});
    hendrix.key = music::parseSongKey("E");
    hendrix.capo = 2;

    const Case cases[] = {
        {"F with the capo at 3",
         inF,
         {{"D", "F", {"x", "x", "0", "2", "3", "2"}},
          {"A", "C", {"x", "0", "2", "2", "2", "0"}},
          {"G", "B♭", {"3", "2", "0", "0", "0", "3"}},
          {"Bm", "Dm", {"x", "2", "4", "4", "3", "2"}}},
         {"F (D)", "C (A)", "B♭ (G)", "Dm (Bm)"},
         {}},
        {"ChordPro's own diagrams",
         ferry,
         {{"Cm", "Dm", {"x", "3", "5", "5", "4", "3"}},
          {"Gm", "Am", {"3", "5", "5", "3", "3", "3"}}},
         {"Dm (Cm)", "Am (Gm)"},
         {}},
        {"no shape",
         hendrix,
         {{"E7♯9", "", {"0", "7", "6", "7", "8", "0"}}, {"G", "A", {"3", "2", "0", "0", "0", "3"}}},
         {"E7♯9 (D7♯9)", "A (G)", "E7♯9 (D7♯9)"},
         {"The guitar voicing of chord E7♯9 (0,7,6,7,8,0) cannot be fingered behind the capo at "
          "fret 2: it is drawn as written."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boxes(c.document), c.boxes);
        EXPECT_EQ(gridNames(c.document), c.grid);
        EXPECT_EQ(chordNameNotes(c.document, ChartView{}).notes, c.notes);
    }
}

TEST(ShownChords, EveryChartShowsTheStylesNames) {
    const ChordPtr g = chord("G", {{"guitar", {"3", "2", "0", "0", "0", "3"}}});
    const ChordPtr ce = chord("C/E", {{"piano", {"E", "G", "C"}}});
    const ChordPtr d7 = chord("D7");
    const ChordPtr em7 = chord("Em7");
    Document document({g, ce, d7, em7}, {Section({Block(4, g), Block(4, ce)}, "A"),
                                         Section({Block(4, d7), Block(4, em7)}, "B")});
    struct Case {
        music::NameStyle names;
        Texts grid;
        const char* guitar;
        const char* piano;
    };
    const Case cases[] = {
        {music::NameStyle::Written, {"G", "C/E", "D7", "Em7"}, "G", "C/E"},
        {music::NameStyle::Jazz, {"G", "C/E", "D7", "E–7"}, "G", "C/E"},
        {music::NameStyle::Nashville, {"1", "4/6", "5⁷", "6m⁷"}, "1", "4/6"},
        {music::NameStyle::Roman, {"I", "IV/vi", "V7", "vi7"}, "I", "IV/vi"},
    };
    for (const Case& c : cases) {
        const ChartView view{.names = c.names};
        const Drawn chart = render(document, view);
        EXPECT_EQ(chart.grid, c.grid);
        EXPECT_EQ(chart.guitar.back(), c.guitar);
        EXPECT_EQ(chart.piano, Texts{c.piano});
        // The detected key is said only where the names are read in it.
        EXPECT_EQ(chordNameNotes(document, view).notes,
                  music::needsKey(c.names)
                      ? Texts{"The song sets no key: its chords are numbered in G, the key of "
                              "its first chord."}
                      : Texts{});
    }
    // The song's own key wins over the detected one, and is not said.
    document.key = music::parseSongKey("D");
    const ChartView roman{.names = music::NameStyle::Roman};
    EXPECT_EQ(render(document, roman).grid, (Texts{"IV", "♭VII/ii", "I7", "ii7"}));
    EXPECT_TRUE(chordNameNotes(document, roman).empty());
}

TEST(ShownChords, FaultsNameTheChordsAsWritten) {
    Document document({chord("D7", {{"piano", {"D", "Q"}}})});
    document.key = music::parseSongKey("G");
    const Style style;
    const ChartView view{.names = music::NameStyle::Nashville};
    try {
        Renderer(document, style, view).stream();
        FAIL() << "rendered";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("chord D7 "), std::string::npos) << error.what();
    }
    Document guitar({chord("D7", {{"guitar", {"x", "0", "0"}}})});
    guitar.capo = 2;
    try {
        Renderer(guitar, style, view).stream();
        FAIL() << "rendered";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The guitar voicing of chord D7 does not have six marks.");
    }
}

}  // namespace
}  // namespace quillbar

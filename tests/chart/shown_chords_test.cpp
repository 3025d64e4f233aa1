#include "chart/shown_chords.h"

#include <gtest/gtest.h>

#include "chart/chord_progression.h"
#include "chart/guitar_chart.h"
#include "chart/piano_chart.h"
#include "chart/renderer.h"
#include "common/error.h"
#include "layout/recording_canvas.h"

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

Drawn render(const Document& document, const ChartView& view) {
    const Style style;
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

// A song in E♭ played with the capo at fret 3: E♭ fingered as a C shape; B♭7's voicing has a
// string below the capo and stays as written.
Document capoSong() {
    const ChordPtr eFlat =
        chord("E♭", {{"guitar", {"x", "6", "5", "3", "4", "3"}}, {"piano", {"E♭", "G", "B♭"}}});
    const ChordPtr bFlat7 = chord("B♭7", {{"guitar", {"x", "1", "3", "1", "3", "1"}}});
    const ChordPtr noChord = chord("N.C.");
    Document document({eFlat, bFlat7, noChord},
                      {Section({Block(4, eFlat), Block(4, bFlat7), Block(4, noChord)}, "Verse")});
    document.key = music::parseSongKey("E♭");
    document.capo = 3;
    return document;
}

TEST(ShownChords, CapoShowsShapesInTheGuitarChartAndBothNamesInTheGrid) {
    const Document document = capoSong();
    const Drawn both = render(document, ChartView{});
    // Row by row from the high e string: E♭'s column is x,3,2,0,1,0 headed C, sounding E♭.
    EXPECT_EQ(both.guitar, (Texts{"0", "1", "1", "3", "0", "1", "2", "3", "3", "1", "x", "x", "C",
                                  "B♭7", "E♭", ""}));
    EXPECT_EQ(both.piano, Texts{"E♭"});  // never moved
    EXPECT_EQ(both.grid, (Texts{"E♭ (C)", "B♭7 (G7)", "N.C."}));
    EXPECT_EQ(both.headings.front(), "Guitar chord voicings, capo 3");
    const Report notes = chordNameNotes(document, ChartView{});
    EXPECT_EQ(notes.notes,
              Texts{"The guitar voicing of chord B♭7 (x,1,3,1,3,1) cannot be fingered behind "
                    "the capo at fret 3: it is drawn as written."});

    // The guitarist's own part: the shapes alone.
    const Drawn shapes = render(document, ChartView{.capoNames = CapoNames::Shapes});
    EXPECT_EQ(shapes.guitar,
              (Texts{"0", "1", "1", "3", "0", "1", "2", "3", "3", "1", "x", "x", "C", "B♭7"}));
    EXPECT_EQ(shapes.piano, Texts{"E♭"});
    EXPECT_EQ(shapes.grid, (Texts{"C", "G7", "N.C."}));

    // Numbers read alike in the sounding key and the shapes' key: each chord is named once.
    const Drawn numbers = render(document, ChartView{.names = music::NameStyle::Nashville});
    EXPECT_EQ(numbers.grid, (Texts{"1", "5⁷", "N.C."}));
    EXPECT_EQ(Texts(numbers.guitar.end() - 2, numbers.guitar.end()), (Texts{"1", "5⁷"}));
    EXPECT_EQ(numbers.piano, Texts{"1"});

    const Drawn jazz = render(document, ChartView{.names = music::NameStyle::Jazz});
    EXPECT_EQ(jazz.grid, (Texts{"E♭ (C)", "B♭7 (G7)", "N.C."}));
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

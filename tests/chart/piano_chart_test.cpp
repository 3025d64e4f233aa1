#include "chart/piano_chart.h"

#include <gtest/gtest.h>

#include <set>

#include "common/error.h"
#include "document/parsers.h"
#include "document/song_music.h"
#include "layout/recording_canvas.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;
using Keys = std::vector<std::string>;

ChordPtr pianoChord(const std::string& name, const std::string& notes) {
    return std::make_shared<Chord>(name, VoicingMap{{"piano", parseFingering(notes, "piano")}});
}

TEST(PianoChart, ReplacesFlats) {
    EXPECT_EQ(PianoChart::replaceFlats({"B♭", "D♭", "E♭", "G♭", "A♭", "C", "C♭"}),
              (Keys{"A♯", "C♯", "D♯", "F♯", "G♯", "C", "C♭"}));
}

TEST(PianoChart, CalculatesTheKeysOfAnIcon) {
    const Style style;
    const PianoChart chart(style, {});
    struct Case {
        const char* notes;
        Keys keys;
        double widthMm;
        const char* first;
    };
    const Case cases[] = {
        {"C,E,G", {"B", "C", "C♯", "D", "D♯", "E", "F", "F♯", "G", "G♯", "A"}, 17.5, "C"},
        {"A,C#,E", {"G", "G♯", "A", "A♯", "B", "C", "C♯", "D", "D♯", "E", "F"}, 17.5, "A"},
        {"F,A,C", {"E", "F", "F♯", "G", "G♯", "A", "A♯", "B", "C", "C♯", "D"}, 17.5, "F"},
        {"E,G#,B", {"D", "D♯", "E", "F", "F♯", "G", "G♯", "A", "A♯", "B", "C"}, 17.5, "E"},
        {"C", {"B", "C", "C♯", "D"}, 7.5, "C"},
        {"C#", {"C", "C♯", "D"}, 5, "C♯"},
        {"Bb,D,F", {"A", "A♯", "B", "C", "C♯", "D", "D♯", "E", "F", "F♯", "G"}, 17.5, "B♭"},
        {"G,C", {"F", "F♯", "G", "G♯", "A", "A♯", "B", "C", "C♯", "D"}, 15, "G"},
        {"C,C", {"B", "C", "C", "C♯", "D"}, 10, "C"},
    };
    for (const auto& c : cases) {
        const PianoChart::Icon icon = chart.calculate(*pianoChord("X", c.notes));
        EXPECT_EQ(icon.chartKeyList, c.keys) << c.notes;
        EXPECT_NEAR(icon.iconWidth, c.widthMm * mm, 1e-9) << c.notes;
        EXPECT_EQ(icon.firstKeyName, c.first);
    }
}

TEST(PianoChart, NamesTheNoteItDoesNotKnow) {
    const Style style;
    const PianoChart chart(style, {});
    for (const auto& [notes, note] : {std::pair{"C,H,G", "H"}, {"Q", "Q"}, {"C,,G", ""}}) {
        try {
            chart.calculate(*pianoChord("Odd", notes));
            ADD_FAILURE() << notes;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The piano voicing of chord Odd holds the note \"" + std::string(note) +
                          "\", which the piano chart does not know.");
        }
    }
}

TEST(PianoChart, WrapsIconsIntoLines) {
    const Style style;
    const double oneHeight = 12 * 1.15 + 10 * mm + 8 * 1.15;
    // Seventeen icons of seven white keys in a 190 mm frame: lines of 8, 8 and 1.
    std::vector<ChordPtr> seventeen(17, pianoChord("C", "C,E,G"));
    PianoChart chart(style, seventeen);
    layout::Size size = chart.wrap(190 * mm, 0);
    EXPECT_NEAR(size.width, 175.7 * mm, 1e-9);
    EXPECT_NEAR(size.height, 3 * oneHeight + 4 * mm, 1e-9);
    EXPECT_NEAR(size.height, 58.34 * mm, 0.01 * mm);
    auto lines = chart.splitChordList(chart.pianoChordList, size.width);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 8u);
    EXPECT_EQ(lines[2].size(), 1u);

    // Six 30 mm icons in a 100 mm frame: wrap counts 2, 3 and 1; the drawing makes 3 and 3.
    std::vector<ChordPtr> six(6, pianoChord("W", "C,E,G,C,E"));
    PianoChart wide(style, six);
    size = wide.wrap(100 * mm, 0);
    EXPECT_NEAR(wide.calculate(*six[0]).iconWidth, 30 * mm, 1e-9);
    EXPECT_NEAR(size.width, 100.7 * mm, 1e-9);
    EXPECT_NEAR(size.height, 3 * oneHeight + 4 * mm, 1e-9);
    lines = wide.splitChordList(wide.pianoChordList, size.width);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[1].size(), 3u);

    // One icon at least as wide as the room: an empty first line is counted before it, but the
    // drawing puts it on the first line.
    PianoChart single(style, {pianoChord("C", "C,E,G")});
    size = single.wrap(18.2 * mm, 0);
    EXPECT_NEAR(size.height, 2 * oneHeight + 2 * mm, 1e-9);
    RecordingCanvas canvas;
    single.draw(canvas);
    const auto name = canvas.ops(DrawOp::Kind::CentredString).front();
    EXPECT_NEAR(name.b, size.height - 13.8 + 4.14, 1e-9);
}

TEST(PianoChart, DrawsKeysDotsAndLabels) {
    const Style style;
    PianoChart chart(style, {pianoChord("C", "C,E,G"), pianoChord("B♭", "Bb,D,F")});
    const layout::Size size = chart.wrap(190 * mm, 0);
    RecordingCanvas canvas;
    chart.draw(canvas);
    const double v = size.height - 13.8;
    const double x0 = 0.7 * mm;

    const auto texts = canvas.ops(DrawOp::Kind::CentredString);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "C");
    EXPECT_NEAR(texts[0].a, x0 + 17.5 * mm / 2, 1e-9);
    EXPECT_NEAR(texts[0].b, v + 4.14, 1e-9);
    // The label "C" under the second white key, on the first dot's x, 13 mm below the keys' top.
    EXPECT_EQ(texts[1].text, "C");
    EXPECT_NEAR(texts[1].a, x0 + 2 * 2.5 * mm - 1.25 * mm, 1e-9);
    EXPECT_NEAR(texts[1].b, v - 13 * mm, 1e-9);

    const auto rects = canvas.ops(DrawOp::Kind::Rect);
    ASSERT_EQ(rects.size(), 22u);       // eleven keys an icon
    EXPECT_NEAR(rects[0].a, x0, 1e-9);  // B, white
    EXPECT_NEAR(rects[0].b, v - 10 * mm, 1e-9);
    EXPECT_FALSE(rects[0].fill);
    EXPECT_NEAR(rects[2].a, x0 + 2 * 2.5 * mm - 0.75 * mm, 1e-9);  // C♯, black
    EXPECT_NEAR(rects[2].b, v - 5.5 * mm, 1e-9);
    EXPECT_NEAR(rects[2].c, 1.5 * mm, 1e-9);
    EXPECT_TRUE(rects[2].fill && rects[2].stroke);

    const auto dots = canvas.ops(DrawOp::Kind::Circle);
    ASSERT_EQ(dots.size(), 6u);
    for (int i = 0; i < 3; ++i) {  // the 2nd, 4th and 6th white keys
        EXPECT_NEAR(dots[i].a, x0 + (2 * i + 2) * 2.5 * mm - 1.25 * mm, 1e-9);
        EXPECT_NEAR(dots[i].b, v - 10 * mm + 1.25 * mm, 1e-9);
        EXPECT_NEAR(dots[i].c, 0.5 * mm, 1e-9);
        EXPECT_TRUE(dots[i].fill && !dots[i].stroke);
    }
    // B♭: a white dot on the black key A♯, 2.5 mm from the icon's left edge, labelled B♭.
    const double x1 = x0 + 17.5 * mm + 5 * mm;
    EXPECT_NEAR(dots[3].a, x1 + 2.5 * mm, 1e-9);
    EXPECT_NEAR(dots[3].b, v - 5.5 * mm + 0.75 * mm, 1e-9);
    EXPECT_EQ(texts[3].text, "B♭");
    EXPECT_NEAR(texts[3].a, x1 + 2.5 * mm, 1e-9);
    const auto colours = canvas.ops(DrawOp::Kind::FillColor);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].color, layout::Color::White);
    EXPECT_EQ(colours[1].color, layout::Color::Black);
}

TEST(PianoChart, DrawsEveryVoicingATranspositionWrites) {
    // Keys such as F♯ and C♯ major write E♯ and B♯, G♭ and C♭ major C♭ and F♭.
    const Style style;
    const PianoChart chart(style, {});
    Document original;
    for (const char* name : {"C", "E", "B", "Bb", "F", "G7", "D"}) {
        original.chordList.push_back(std::make_shared<Chord>(parseName(name)));
    }
    const char* const notes[] = {"C,E,G", "E,G#,B",  "B,D#,F#", "Bb,D,F",
                                 "F,A,C", "G,B,D,F", "D,F#,A"};
    for (std::size_t i = 0; i < original.chordList.size(); ++i) {
        original.chordList[i]->voicings.set("piano", parseFingering(notes[i], "piano"));
    }
    std::set<std::string> written;
    for (const music::Spelling prefer : {music::Spelling::Flats, music::Spelling::Sharps}) {
        for (int n = -11; n <= 11; ++n) {
            Document document = original;
            transposeDocument(document, {n, std::nullopt, std::nullopt, prefer});
            for (const ChordPtr& chord : document.chordList) {
                EXPECT_NO_THROW(chart.calculate(*chord)) << chord->name;
                const VoicingList& list = *chord->voicings.find("piano");
                written.insert(list.begin(), list.end());
            }
        }
    }
    for (const char* name : {"C♭", "F♭", "E♯", "B♯"}) {
        EXPECT_TRUE(written.count(name)) << name;
    }
    // The dot of E♯ sits on F.
    const PianoChart::Icon icon = chart.calculate(Chord("C♯", {{"piano", {"C♯", "E♯", "G♯"}}}));
    EXPECT_EQ(icon.voicingList, (std::vector<std::string>{"C♯", "F", "G♯"}));
    EXPECT_EQ(icon.firstKeyName, "C♯");
}

}  // namespace
}  // namespace quillbar

#pragma once

// Small songs the play tests perform.

#include <memory>

#include "document/document.h"

namespace quillbar::play {

// AABA: the A section repeats with a first and a second ending, a bridge in 3/4 opens with N.C.,
// and a D.S. al Fine takes the A section once more to the fine at its second ending.
// A: |: C (4, piano E G C) | 1. G7 (2, guitar 320001) :| 2. F (2, no voicing) fine
// B (3/4): N.C. (3) | Am/E (6) D.S. al Fine
inline Document aaba() {
    auto c = std::make_shared<Chord>("C", VoicingMap{{"piano", {"E", "G", "C"}}});
    auto g7 = std::make_shared<Chord>("G7", VoicingMap{{"guitar", {"3", "2", "0", "0", "0", "1"}}});
    auto f = std::make_shared<Chord>("F");
    auto nc = std::make_shared<Chord>("N.C.");
    auto am = std::make_shared<Chord>("Am/E");
    Document doc({c, g7, f, nc, am}, {}, "AABA");
    doc.tempo = "Medium swing";
    Section a({Block(4, c), Block(2, g7), Block(2, f)}, "A");
    a.blockList[0].marks.repeatStart = true;
    a.blockList[0].marks.segno = true;
    a.blockList[1].marks.ending = {1};
    a.blockList[1].marks.repeatEnd = 2;
    a.blockList[2].marks.ending = {2};
    a.blockList[2].marks.fine = true;
    Section b({Block(3, nc), Block(6, am)}, "B");
    b.timeSignature = 3;
    b.blockList[1].marks.jump = music::Jump::DalSegnoAlFine;
    doc.sectionList = {a, b};
    return doc;
}

// A twelve-bar blues in A, a chord a bar, with the chart's piano voicings.
inline Document blues() {
    auto a7 = std::make_shared<Chord>("A7", VoicingMap{{"piano", {"A", "C\u266F", "E", "G"}}});
    auto d7 = std::make_shared<Chord>("D7", VoicingMap{{"piano", {"D", "F\u266F", "A", "C"}}});
    auto e7 = std::make_shared<Chord>("E7", VoicingMap{{"piano", {"E", "G\u266F", "B", "D"}}});
    Section chorus({}, "Chorus");
    for (const auto& chord : {a7, a7, a7, a7, d7, d7, a7, a7, e7, d7, a7, e7}) {
        chorus.blockList.emplace_back(4, chord);
    }
    Document doc({a7, d7, e7}, {chorus}, "Blues");
    doc.tempo = "120";
    return doc;
}

}  // namespace quillbar::play

#pragma once

// Chords with guitar voicings, for the tests of the guitar's charts.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"

namespace quillbar::test {

inline ChordPtr guitarChord(const std::string& name, VoicingList marks) {
    return std::make_shared<Chord>(name, VoicingMap{{"guitar", std::move(marks)}});
}

// `n` chords named C0, C1, … each with the open C voicing.
inline std::vector<ChordPtr> guitarChords(int n) {
    std::vector<ChordPtr> list;
    for (int i = 0; i < n; ++i) {
        list.push_back(guitarChord("C" + std::to_string(i), {"x", "3", "2", "0", "1", "0"}));
    }
    return list;
}

}  // namespace quillbar::test

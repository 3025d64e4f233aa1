#pragma once

// What both readers check alike, and how they say where in a file a failure lies.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "music/key.h"

namespace quillbar::reading {

// Error("The time signature 65 is out of range: a bar has 1 to 64 beats.") outside
// [minTimeSignature, maxTimeSignature].
void checkTimeSignature(int timeSignature);

// The time signature that `text` gives: nullopt when it is not a whole number, the Error of
// checkTimeSignature when it is one out of range (however many digits it has).
std::optional<int> timeSignature(std::string_view text);

// The song's key that `text` names (music::parseSongKey, spaces around it ignored);
// Error("The key \"H\" is not one of the 30 major and minor keys.") otherwise.
music::Key songKey(std::string_view text);

// The capo fret that `text` gives; Error("The capo fret 13 is out of range: 1 to 12.") for a
// number out of range, Error("The capo fret \"x\" is not a whole number.") for other text.
int capo(std::string_view text);
// The Error of capo for a fret out of range.
void checkCapo(int fret);

// Error naming the section and the length for a block of more than maxBlockBeats beats.
void checkBlockLength(double length, const std::string& sectionName);

// The start of a reader's message: "song.qbml, line 12: ", or without a line (line < 1)
// "song.qbml: ", or without a name "line 12: ".
std::string place(const std::string& sourceName, long line);

// Throws `error` again with `place` before its message; a VoicingError stays one.
[[noreturn]] void rethrowAt(const Error& error, const std::string& place);

}  // namespace quillbar::reading

#pragma once

// What both readers check alike, and how they say where in a file a failure lies.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace quillbar::reading {

// Error("The time signature 65 is out of range: a bar has 1 to 64 beats.") outside
// [minTimeSignature, maxTimeSignature].
void checkTimeSignature(int timeSignature);

// The time signature that `text` gives: nullopt when it is not a whole number, the Error of
// checkTimeSignature when it is one out of range (however many digits it has).
std::optional<int> timeSignature(std::string_view text);

// Error naming the section and the length for a block of more than maxBlockBeats beats.
void checkBlockLength(double length, const std::string& sectionName);

// The start of a reader's message: "song.qbml, line 12: ", or without a line (line < 1)
// "song.qbml: ", or without a name "line 12: ".
std::string place(const std::string& sourceName, long line);

// Throws `error` again with `place` before its message; a VoicingError stays one.
[[noreturn]] void rethrowAt(const Error& error, const std::string& place);

}  // namespace quillbar::reading

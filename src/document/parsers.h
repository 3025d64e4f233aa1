#pragma once

// The only normalisers of chord names, note names and voicings. Every producer of a document (the
// editor's form and both readers) goes through them.

#include <string>
#include <string_view>

#include "common/error.h"
#include "document/document.h"

namespace quillbar {

// A voicing that does not give the marks its instrument needs.
class VoicingError : public Error {
  public:
    using Error::Error;
};

// Lower-case "b" becomes the flat sign, "#" the sharp sign. Idempotent.
std::string parseName(std::string_view text);

// The voicing list that `text` stands for on `instrument`:
//  - the guitar: six code points are six marks, taken as they stand; any other text is split at
//    commas and trimmed, and must give six marks, else VoicingError("Voicing <text> is
//    malformed.");
//  - the piano: comma-separated notes, each through parseName, upper-cased and trimmed.
VoicingList parseFingering(std::string_view text, Instrument instrument);
// The same for the instrument a file names (parseInstrument); for any other instrument, the text
// itself as the only item.
VoicingList parseFingering(std::string_view text, std::string_view instrument);

// The text of a voicing list that parseFingering reads back as the same list: the items joined
// with commas. Six items whose joined text has exactly six characters (one one-character mark and
// five empty ones) would be read a character a string, so a blank, which the parser trims, follows.
std::string joinVoicing(const VoicingList& list);

}  // namespace quillbar

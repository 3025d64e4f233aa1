#pragma once

// The music of a whole song: its key, moving it to another key, and voicings for its chords from
// the built-in table. The music library knows chords and keys; these apply it to a document.

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "document/document.h"
#include "music/key.h"
#include "music/transpose.h"

namespace quillbar {

// The song's key: the key of the first chord played (in the first section that plays one) whose
// name is a chord's, else of the first such chord in the chord list.
std::optional<music::Key> detectKey(const Document& document);

// The key the song is in: the one the document states, else detectKey's.
std::optional<music::Key> keyOfSong(const Document& document);

// A transposition the document cannot take: two chords would end with one name.
class TranspositionError : public Error {
  public:
    using Error::Error;
};

// Something a transposition left as it was: the chord's name, or one of its voicings.
struct LeftAsItWas {
    std::string chord;
    std::string what;  // "name" or the instrument of the voicing

    friend bool operator==(const LeftAsItWas&, const LeftAsItWas&) = default;
};

struct TransposeResult {
    music::Key from;
    music::Key to;
    std::vector<LeftAsItWas> leftAsItWas;
};

// Transposes every chord of the document, those of the chord list and any a block holds, in
// place: blocks keep their chords. The song's key is the request's, else the document's, else
// detectKey's, else C major, and the document's key moves with the chords; a target key of the
// other mode throws music::KeyModeError. Throws TranspositionError, with the document unchanged,
// when two chords of different names would end with one.
TransposeResult transposeDocument(Document& document, const music::TransposeRequest& request);

// One line: "Transposed from G to A." and what was left as it was.
std::string describe(const TransposeResult& result);

// Gives each chord of the list that has no voicings at all the table's guitar and piano voicings
// (those the table has). Returns how many chords got voicings.
int fillVoicings(Document& document);

}  // namespace quillbar

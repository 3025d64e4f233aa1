#pragma once

// Moving a song to another key: chord names, piano voicings and guitar voicings together, every
// note spelled for the key it lands in. A transposition is the interval between two keys: each
// note's letter moves as many letters as the tonic's did and takes the accidental its new pitch
// needs, so a note keeps its degree; a double sharp or flat is written by its plain name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "document/document.h"
#include "music/pitch.h"

namespace quillbar::music {

// A transposition the document cannot take: two chords would end with one name.
class TranspositionError : public Error {
  public:
    using Error::Error;
};

// A target key of the other mode than the song's key: the request itself is wrong.
class KeyModeError : public Error {
  public:
    using Error::Error;
};

// A chord name: root, the quality as written, and an optional slash bass ("D/F♯", "G7(♭9)").
struct ChordName {
    Note root;
    std::string quality;
    std::optional<Note> bass;
};

// Nothing when the name does not start with a root (a chord named "N.C." or "Intro riff"), or when
// the root is the first letter of a word ("Bridge", "Coda"). A bass is a note that makes up
// everything after the last slash.
std::optional<ChordName> parseChordName(std::string_view name);
std::string chordNameText(const ChordName& chord);
// The key a chord suggests: its root, minor when the quality starts with "m" but not "maj".
Key keyOfChord(const ChordName& chord);

// The song's key: the key of the first chord played (in the first section that plays one) whose
// name has a root, else of the first such chord in the chord list.
std::optional<Key> detectKey(const Document& document);

class Transposition {
  public:
    // From `from` by `semitones` (any sign), to the plainest spelling of the key it lands on.
    Transposition(const Key& from, int semitones, Spelling prefer = Spelling::Flats);
    // From `from` to `to`; `to` is respelled when its other spelling is plainer. Throws
    // KeyModeError when the keys are not of one mode.
    Transposition(const Key& from, const Key& to, Spelling prefer = Spelling::Flats);

    const Key& from() const { return from_; }
    const Key& to() const { return to_; }
    // Upwards, 0 to 11.
    int semitones() const { return semitones_; }

    Note apply(Note note) const;
    // Nothing for a name without a root.
    std::optional<std::string> name(std::string_view chordName) const;
    // Every note moved, lowest first as written; nothing when a note is not a note name.
    std::optional<VoicingList> piano(const VoicingList& notes) const;
    // Fretted and open strings moved alike, muted ones ("x") kept; of the shifts n, n − 12 and
    // n + 12 the one that keeps every fret within 0–24 with the lowest highest fret. Nothing when
    // a mark is not a fret or no shift fits.
    std::optional<VoicingList> guitar(const VoicingList& marks) const;

  private:
    Key from_;
    Key to_;
    int semitones_ = 0;
    int letterSteps_ = 0;
};

// What to transpose by: semitones or a target key, from the song's key or a named one.
struct TransposeRequest {
    std::optional<int> semitones;
    std::optional<Key> to;
    std::optional<Key> from;  // nothing: detectKey, else C major
    Spelling prefer = Spelling::Flats;
};

// Something a transposition left as it was: the chord's name, or one of its voicings.
struct LeftAsItWas {
    std::string chord;
    std::string what;  // "name" or the instrument of the voicing

    friend bool operator==(const LeftAsItWas&, const LeftAsItWas&) = default;
};

struct TransposeResult {
    Key from;
    Key to;
    std::vector<LeftAsItWas> leftAsItWas;
};

// The transposition a request asks for on `document`. Throws KeyModeError (see Transposition).
Transposition transpositionFor(const Document& document, const TransposeRequest& request);

// Transposes every chord of the document, those of the chord list and any a block holds, in
// place: blocks keep their chords. Throws TranspositionError, with the document unchanged, when
// two chords of different names would end with one.
TransposeResult transpose(Document& document, const TransposeRequest& request);

// One line: "Transposed from G to A." and what was left as it was.
std::string describe(const TransposeResult& result);

}  // namespace quillbar::music

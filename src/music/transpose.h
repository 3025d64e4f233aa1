#pragma once

// Moving chords to another key: chord names, piano voicings and guitar voicings together, every
// note spelled for the key it lands in. A transposition is the interval between two keys: each
// note's letter moves as many letters as the tonic's did and takes the accidental its new pitch
// needs, so a note keeps its degree; a double sharp or flat is written by its plain name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "music/key.h"
#include "music/pitch.h"

namespace quillbar::music {

// The highest fret a guitar voicing may name.
constexpr int highestFret = 24;

// The fret a voicing's mark stands for ("0" an open string, "12"), or nothing when the mark is no
// fret ("x", "33", "").
std::optional<int> fretOf(const std::string& mark);

// A target key of the other mode than the song's key: the request itself is wrong.
class KeyModeError : public Error {
  public:
    using Error::Error;
};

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
    // Nothing for a name that is no chord's (see parseChordSymbol).
    std::optional<std::string> name(std::string_view chordName) const;
    // Every note moved, lowest first as written; nothing when a note is not a note name.
    std::optional<std::vector<std::string>> piano(const std::vector<std::string>& notes) const;
    // Fretted and open strings moved alike, muted ones ("x") kept; of the shifts n, n − 12 and
    // n + 12 the one that keeps every fret within 0–24 with the lowest highest fret. Nothing when
    // a mark is not a fret or no shift fits.
    std::optional<std::vector<std::string>> guitar(const std::vector<std::string>& marks) const;

  private:
    Key from_;
    Key to_;
    int semitones_ = 0;
    int letterSteps_ = 0;
};

// The key of the shapes a guitarist plays with a capo at fret `capo` (1 to 12) on a song that
// sounds in `sounding`, as the transposition from the one to the other: a song in E♭ with the
// capo at fret 3 is played in C shapes. A key with as many sharps as flats is spelled in sharps.
Transposition capoShapes(const Key& sounding, int capo);

// A guitar voicing as fingered behind a capo at fret `capo`: every fretted string `capo` frets
// lower (x,6,5,3,4,3 with the capo at fret 3 is x,3,2,0,1,0), muted strings kept. Nothing when a
// string is open or fretted below the capo, which cannot sound under it, or a mark is no fret.
std::optional<std::vector<std::string>> underCapo(const std::vector<std::string>& marks, int capo);

// What to transpose by: semitones or a target key, from the song's key or a named one.
struct TransposeRequest {
    std::optional<int> semitones;
    std::optional<Key> to;
    std::optional<Key> from;  // nothing: the song's key, else C major
    Spelling prefer = Spelling::Flats;
};

// The transposition a request asks for on a song whose key is `songKey`, if it has one. Throws
// KeyModeError (see Transposition).
Transposition transpositionFor(const TransposeRequest& request, std::optional<Key> songKey);

}  // namespace quillbar::music

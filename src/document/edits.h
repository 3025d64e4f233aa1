#pragma once

// The document's editing rules, one function an edit: what the editor's model applies as a named
// step, and what any other tool that edits a song calls. Each changes the document it is given and
// returns what it changed, or throws one of the errors below and leaves the document as it was.
// Places are indices into the document's lists; a place out of range is a caller's mistake and
// throws std::out_of_range.

#include <cstddef>
#include <string>

#include "common/error.h"
#include "document/document.h"

namespace quillbar::edits {

// A chord needs a name.
class ChordNameError : public Error {
  public:
    ChordNameError() : Error("A chord needs a name.") {}
};

// A section needs a name, and one that no other section has.
class SectionNameError : public Error {
  public:
    explicit SectionNameError(const std::string& name);
};

// A block lasts more than zero beats and at most maxBlockBeats.
class BlockLengthError : public Error {
  public:
    explicit BlockLengthError(double length);
};

void requireChordName(const std::string& name);
void requireBlockLength(double length);

// Chords. The chord list may hold several chords of one name; blocks play a chord by its name.
ChordPtr addChord(Document& doc, Chord chord);
// Replaces the chord at `index` with `edited`; when the name changes, every block that plays the
// old name plays the edited chord. Returns the number of blocks renamed.
std::size_t updateChord(Document& doc, std::size_t index, Chord edited);
// Removes the chord at `index` and clears it from every block that plays its name; returns it.
ChordPtr removeChord(Document& doc, std::size_t index);
void moveChord(Document& doc, std::size_t from, std::size_t to);

// Sections. An edit gives a section a name no section has, its own included; a document read from
// a file may hold several sections of one name, which the edits keep apart by place.
Section& addSection(Document& doc, const std::string& name);
void renameSection(Document& doc, std::size_t index, const std::string& name);
void moveSection(Document& doc, std::size_t from, std::size_t to);
Section removeSection(Document& doc, std::size_t index);

// Blocks of the section at `section`.
Block& addBlock(Document& doc, std::size_t section, Block block);
// Replaces the block's length, chord and notes; its marks stay (setMarks changes them).
void updateBlock(Document& doc, std::size_t section, std::size_t index, Block block);
void moveBlock(Document& doc, std::size_t section, std::size_t from, std::size_t to);
Block removeBlock(Document& doc, std::size_t section, std::size_t index);

// The form. Marks are checked against the bounds of music/form.h (a repeat played 2 to 99 times,
// endings 1 to 9, at most 64 jumps a song); a section's own beats to the bar are 1 to 64, or
// nothing for the song's.
void setMarks(Document& doc, std::size_t section, std::size_t index, music::Marks marks);
void setSectionTimeSignature(Document& doc, std::size_t section, std::optional<int> beats);

}  // namespace quillbar::edits

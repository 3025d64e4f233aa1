#pragma once

// The order in which a song's blocks are played, from the form written on them.

#include <cstddef>
#include <vector>

#include "document/document.h"

namespace quillbar {

// A block by its place: the section's place in the section list, the block's in the section.
struct BlockPlace {
    std::size_t section;
    std::size_t block;
    friend bool operator==(const BlockPlace&, const BlockPlace&) = default;
};

// The blocks as played (see music::playingOrder). A form that cannot be followed throws Error
// naming the block: "Section “Verse”, block 3: “To Coda” has no coda to go to."
std::vector<BlockPlace> playingOrder(const Document& doc);

// Bars as played: the beats of the blocks as played, over the beats to the bar of each block's
// section. Throws as playingOrder does.
double barsPlayed(const Document& doc);

// The document with its form played out: each section's blocks in the order they are played, as
// plain blocks without marks (a section that the order enters again starts a new section of the
// same name).
Document unrolled(const Document& doc);

}  // namespace quillbar

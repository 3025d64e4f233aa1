#include "document/edits.h"

#include <algorithm>
#include <stdexcept>

#include "common/quote.h"
#include "common/text.h"

namespace quillbar::edits {

namespace {

template <typename Item>
void checkPlace(const std::vector<Item>& list, std::size_t index, const char* what) {
    if (index >= list.size()) {
        throw std::out_of_range(std::string("No ") + what + " at place " + std::to_string(index));
    }
}

// Moves the item at `from` so that it ends up at place `to`, the others keeping their order.
template <typename Item>
void moveItem(std::vector<Item>& list, std::size_t from, std::size_t to, const char* what) {
    checkPlace(list, from, what);
    checkPlace(list, to, what);
    const auto first = list.begin();
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(first + static_cast<std::ptrdiff_t>(to),
                    first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

// A section's own name counts too: renaming a section to the name it has is no edit.
void requireNewSectionName(const Document& doc, const std::string& name) {
    if (name.empty()) {
        throw SectionNameError(name);
    }
    for (std::size_t i = 0; i < doc.sectionList.size(); ++i) {
        if (doc.sectionList[i].name == name) {
            throw SectionNameError(name);
        }
    }
}

Section& sectionAt(Document& doc, std::size_t section) {
    checkPlace(doc.sectionList, section, "section");
    return doc.sectionList[section];
}

}  // namespace

SectionNameError::SectionNameError(const std::string& name)
    : Error(name.empty() ? "A section needs a name."
                         : "There is a section named \u201C" + excerpt(name) + "\u201D already.") {}

BlockLengthError::BlockLengthError(double length)
    : Error("A block lasts more than zero beats and at most " + std::to_string(maxBlockBeats) +
            "; " + formatPlainNumber(length) + " is not a length.") {}

void requireChordName(const std::string& name) {
    if (name.empty()) {
        throw ChordNameError();
    }
}

void requireBlockLength(double length) {
    if (!(length > 0 && length <= maxBlockBeats)) {
        throw BlockLengthError(length);
    }
}

ChordPtr addChord(Document& doc, Chord chord) {
    requireChordName(chord.name);
    auto added = std::make_shared<Chord>(std::move(chord));
    doc.chordList.push_back(added);
    return added;
}

std::size_t updateChord(Document& doc, std::size_t index, Chord edited) {
    checkPlace(doc.chordList, index, "chord");
    requireChordName(edited.name);
    ChordPtr& chord = doc.chordList[index];
    const std::string oldName = chord->name;
    // Blocks may share the listed chord or hold a copy of it: either way they play it by name.
    auto updated = std::make_shared<Chord>(std::move(edited));
    std::size_t renamed = 0;
    for (Section& section : doc.sectionList) {
        for (Block& block : section.blockList) {
            if (block.chord && (block.chord == chord || block.chord->name == oldName)) {
                renamed += block.chord->name != updated->name ? 1 : 0;
                block.chord = updated;
            }
        }
    }
    chord = std::move(updated);
    return renamed;
}

ChordPtr removeChord(Document& doc, std::size_t index) {
    checkPlace(doc.chordList, index, "chord");
    ChordPtr removed = doc.chordList[index];
    doc.chordList.erase(doc.chordList.begin() + static_cast<std::ptrdiff_t>(index));
    for (Section& section : doc.sectionList) {
        for (Block& block : section.blockList) {
            if (block.chord && (block.chord == removed || block.chord->name == removed->name)) {
                block.chord = nullptr;
            }
        }
    }
    return removed;
}

void moveChord(Document& doc, std::size_t from, std::size_t to) {
    moveItem(doc.chordList, from, to, "chord");
}

Section& addSection(Document& doc, const std::string& name) {
    requireNewSectionName(doc, name);
    return doc.sectionList.emplace_back(std::vector<Block>{}, name);
}

void renameSection(Document& doc, std::size_t index, const std::string& name) {
    checkPlace(doc.sectionList, index, "section");
    requireNewSectionName(doc, name);
    doc.sectionList[index].name = name;
}

void moveSection(Document& doc, std::size_t from, std::size_t to) {
    moveItem(doc.sectionList, from, to, "section");
}

Section removeSection(Document& doc, std::size_t index) {
    Section removed = std::move(sectionAt(doc, index));
    doc.sectionList.erase(doc.sectionList.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

Block& addBlock(Document& doc, std::size_t section, Block block) {
    requireBlockLength(block.length);
    return sectionAt(doc, section).blockList.emplace_back(std::move(block));
}

void updateBlock(Document& doc, std::size_t section, std::size_t index, Block block) {
    std::vector<Block>& blocks = sectionAt(doc, section).blockList;
    checkPlace(blocks, index, "block");
    requireBlockLength(block.length);
    block.marks = std::move(blocks[index].marks);
    blocks[index] = std::move(block);
}

void moveBlock(Document& doc, std::size_t section, std::size_t from, std::size_t to) {
    moveItem(sectionAt(doc, section).blockList, from, to, "block");
}

Block removeBlock(Document& doc, std::size_t section, std::size_t index) {
    std::vector<Block>& blocks = sectionAt(doc, section).blockList;
    checkPlace(blocks, index, "block");
    Block removed = std::move(blocks[index]);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

void setMarks(Document& doc, std::size_t section, std::size_t index, music::Marks marks) {
    std::vector<Block>& blocks = sectionAt(doc, section).blockList;
    checkPlace(blocks, index, "block");
    music::checkMarks(marks);
    // In order, each number once.
    if (!marks.ending.empty()) {
        marks.ending = music::parseEnding(music::endingText(marks.ending));
    }
    if (marks.jump != music::Jump::None && blocks[index].marks.jump == music::Jump::None) {
        int jumps = 0;
        for (const Section& s : doc.sectionList) {
            for (const Block& block : s.blockList) {
                jumps += block.marks.jump != music::Jump::None ? 1 : 0;
            }
        }
        if (jumps >= music::maxJumps) {
            throw Error("A song has at most " + std::to_string(music::maxJumps) + " jumps.");
        }
    }
    blocks[index].marks = std::move(marks);
}

void setSectionTimeSignature(Document& doc, std::size_t section, std::optional<int> beats) {
    Section& target = sectionAt(doc, section);
    if (beats && (*beats < minTimeSignature || *beats > maxTimeSignature)) {
        throw Error("A bar has " + std::to_string(minTimeSignature) + " to " +
                    std::to_string(maxTimeSignature) + " beats, not " + std::to_string(*beats) +
                    ".");
    }
    target.timeSignature = beats;
}

}  // namespace quillbar::edits

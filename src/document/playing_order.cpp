#include "document/playing_order.h"

#include "common/quote.h"

namespace quillbar {

namespace {

struct Flat {
    std::vector<music::FormBlock> blocks;
    std::vector<BlockPlace> places;
};

Flat flatten(const Document& doc) {
    Flat flat;
    for (std::size_t s = 0; s < doc.sectionList.size(); ++s) {
        const std::vector<Block>& blocks = doc.sectionList[s].blockList;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            flat.blocks.push_back({&blocks[b].marks, s});
            flat.places.push_back({s, b});
        }
    }
    return flat;
}

}  // namespace

std::vector<BlockPlace> playingOrder(const Document& doc) {
    const Flat flat = flatten(doc);
    std::vector<std::size_t> order;
    try {
        order = music::playingOrder(flat.blocks);
    } catch (const music::FormError& error) {
        const BlockPlace at = flat.places[error.block];
        const std::string section = doc.sectionList[at.section].name.value_or("");
        throw Error("Section \u201C" + excerpt(section) + "\u201D, block " +
                    std::to_string(at.block + 1) + ": " + error.what());
    }
    std::vector<BlockPlace> places;
    places.reserve(order.size());
    for (const std::size_t i : order) {
        places.push_back(flat.places[i]);
    }
    return places;
}

double barsPlayed(const Document& doc) {
    double bars = 0;
    for (const BlockPlace& at : playingOrder(doc)) {
        const Section& section = doc.sectionList[at.section];
        bars +=
            section.blockList[at.block].length / section.timeSignature.value_or(doc.timeSignature);
    }
    return bars;
}

Document unrolled(const Document& doc) {
    const std::vector<BlockPlace> order = playingOrder(doc);
    // The copy's blocks share the copy's chords; the played-out blocks are taken from it.
    Document out = doc;
    std::vector<Section> sections;
    std::optional<BlockPlace> last;
    for (const BlockPlace& at : order) {
        const Section& section = out.sectionList[at.section];
        // A new section where the order moves to another section or goes back in this one.
        if (!last || last->section != at.section || at.block <= last->block) {
            Section copy(std::vector<Block>{}, section.name);
            copy.timeSignature = section.timeSignature;
            sections.push_back(std::move(copy));
        }
        last = at;
        Block block = section.blockList[at.block];
        block.marks = {};
        sections.back().blockList.push_back(std::move(block));
    }
    out.sectionList = std::move(sections);
    return out;
}

}  // namespace quillbar

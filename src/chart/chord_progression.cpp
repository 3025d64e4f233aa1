#include "chart/chord_progression.h"

#include <algorithm>
#include <cmath>

#include "chart/block_map.h"
#include "chart/write_text.h"
#include "common/error.h"
#include "common/text.h"
#include "layout/canvas.h"
#include "layout/paragraph.h"

namespace quillbar {

ChordProgression::ChordProgression(const Style& style, std::vector<Block> blockList,
                                   int timeSignature, std::string label, EndingCut endingCut,
                                   BlockOrigin origin)
    : style(style),
      blockList(std::move(blockList)),
      timeSignature(timeSignature),
      endingCut(std::move(endingCut)),
      origin(std::move(origin)),
      label_(std::move(label)),
      spaceAfter_(style.separatorSize) {}

void ChordProgression::checkDrawable(const std::vector<Block>& blockList, int timeSignature,
                                     const std::string& owner) {
    if (timeSignature <= 0) {
        throw Error("The time signature " + std::to_string(timeSignature) +
                    " cannot be drawn: a bar needs at least one beat.");
    }
    for (const Block& block : blockList) {
        if (!std::isfinite(block.length) || block.length < 0) {
            throw Error(owner + " has a block of length " + formatNumber(block.length) +
                        ", which cannot be drawn.");
        }
    }
}

layout::Size ChordProgression::wrap(double availWidth, double) {
    const double b = beatWidth();
    const int ts = timeSignature;
    checkDrawable(blockList, ts, label_);
    if (!std::isfinite(b) || b <= 0) {
        throw Error("The beat width must be a number above zero.");
    }
    double total = 0;
    for (const Block& block : blockList) {
        total += block.length;
    }
    // A frame exactly as wide as some bars holds them, whatever rounding did to the quotient
    // (190 mm of frame over 23.75 mm beats came out a hair under 8 beats).
    constexpr double slack = 1e-9;
    widthInBeats = 2.0 * ts * std::floor(availWidth / b / (2.0 * ts) * (1 + slack));
    if (widthInBeats <= 0) {
        throw Error("Two bars of " + std::to_string(ts) +
                    " beats do not fit across the page: "
                    "make the beat width or the margins smaller.");
    }
    if (widthInBeats > maxLines) {
        throw Error("The beat width is too small: a line would hold more than " +
                    formatNumber(maxLines) + " beats.");
    }
    const double lines = std::ceil(total / widthInBeats);
    if (!(lines <= maxLines)) {
        throw Error(label_ + " is too long: it would need more than 10000 lines of grid.");
    }
    width = widthInBeats * b;
    height = beatsHeight + lines * unitHeight;
    return {width, height};
}

double ChordProgression::minimumHeight() const {
    return std::min(height, beatsHeight + unitHeight);
}

std::vector<Block> ChordProgression::wrapBlocks(const std::vector<Block>& blockList,
                                                double maxWidth) {
    if (!(maxWidth > 0)) {
        throw Error("Blocks can only be cut into lines of some beats.");
    }
    std::vector<Block> out;
    out.reserve(blockList.size());
    double p = 0;
    for (const Block& block : blockList) {
        const double length = block.length;
        if (p == maxWidth) {
            p = 0;
        }
        if (p + length > maxWidth) {
            std::vector<double> pieces{maxWidth - p};
            double sum = pieces.front();
            while (sum < length) {
                const double piece = length - sum >= maxWidth ? maxWidth : length - sum;
                pieces.push_back(piece);
                sum += piece;
            }
            // The notes go on the block's first line only: a block that spans many lines would
            // otherwise draw them again on each.
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                Block& piece =
                    out.emplace_back(pieces[i], block.chord, i == 0 ? block.notes : std::nullopt);
                if (!block.marks.empty()) {
                    piece.marks = pieceMarks(block.marks, i == 0, i + 1 == pieces.size());
                }
            }
            p = pieces.back();
        } else {
            out.push_back(block);
            p += length;
        }
    }
    return out;
}

std::pair<std::vector<Block>, std::vector<Block>> ChordProgression::splitBlockList(
    const std::vector<Block>& blockList, double length) const {
    std::vector<Block> pieces = wrapBlocks(blockList, length);
    std::pair<std::vector<Block>, std::vector<Block>> parts;
    double sum = 0;
    std::size_t i = 0;
    while (sum != length) {
        if (i == pieces.size()) {
            throw Error(label_ +
                        " cannot be split exactly at a line end: its block lengths do "
                        "not add up evenly.");
        }
        sum += pieces[i].length;
        parts.first.push_back(std::move(pieces[i]));
        ++i;
    }
    parts.second.assign(std::make_move_iterator(pieces.begin() + static_cast<std::ptrdiff_t>(i)),
                        std::make_move_iterator(pieces.end()));
    return parts;
}

layout::ItemList ChordProgression::split(double availWidth, double availHeight) {
    wrap(availWidth, availHeight);
    layout::ItemList items;
    if (availHeight >= height) {
        items.push_back(std::make_unique<ChordProgression>(style, blockList, timeSignature, label_,
                                                           endingCut, origin));
        return items;
    }
    const double lines = std::floor((availHeight - beatsHeight) / unitHeight);
    if (lines < 1) {
        // No room for a ruler and one line: the progression moves on whole.
        return items;
    }
    auto [first, second] = splitBlockList(blockList, lines * widthInBeats);
    std::vector<int> runsOn = endingRunningOn(first, second, endingCut.from);
    const bool crosses = !runsOn.empty();
    BlockOrigin rest = origin;
    rest.firstBeat += lines * widthInBeats;
    items.push_back(std::make_unique<ChordProgression>(style, std::move(first), timeSignature,
                                                       label_, EndingCut{endingCut.from, crosses},
                                                       origin));
    items.push_back(std::make_unique<layout::PageBreak>());
    items.push_back(std::make_unique<ChordProgression>(
        style, std::move(second), timeSignature, label_,
        EndingCut{std::move(runsOn), endingCut.into}, std::move(rest)));
    return items;
}

void ChordProgression::writeChordName(layout::Canvas& canvas, const std::string& name,
                                      double centre, double middle, double boxWidth,
                                      double floor) const {
    const double full = style.chordNameFontSize;
    const double room = std::max(boxWidth - 2 * namePadding, 0.0);
    // The size at which `text` fills the room, never above the style's size.
    const auto fitted = [&](std::string_view text) {
        canvas.setFont(style.font, full);
        const double wide = canvas.stringWidth(text);
        return wide <= room ? full : full * room / wide;
    };
    const double oneLine = fitted(name);
    if (oneLine == full || boxWidth <= 0) {  // a block of no length has no box to fit
        writeText(canvas, style, name, full, middle + full / 2, width, Align::Centre, centre);
        return;
    }
    const double smallest = full * smallestNameScale;
    // A capo name "E♭ (C)" that does not fit goes on two lines, the shape below, when that
    // leaves it larger than one line would.
    const std::size_t cut = name.find(" (");
    if (cut != std::string::npos && name.back() == ')') {
        const std::string_view sounding = std::string_view(name).substr(0, cut);
        const std::string_view shape = std::string_view(name).substr(cut + 1);
        // The two lines share the height between the box's top and the floor, centred in it.
        const double top = middle + unitHeight / 2;
        const double tallest = (top - floor - namePadding) / (2 * style.lineSpacing);
        const double twoLines =
            std::max(std::min({fitted(sounding), fitted(shape), tallest}), smallest);
        if (twoLines > oneLine) {
            const double between = (top + floor) / 2;
            const double lineHeight = twoLines * style.lineSpacing;
            writeText(canvas, style, sounding, twoLines, between + lineHeight, width, Align::Centre,
                      centre);
            writeText(canvas, style, shape, twoLines, between, width, Align::Centre, centre);
            return;
        }
    }
    const double size = std::max(oneLine, smallest);
    writeText(canvas, style, name, size, middle + size / 2, width, Align::Centre, centre);
}

void ChordProgression::draw(layout::Canvas& canvas) {
    const double b = beatWidth();
    const int ts = timeSignature;
    const double across = widthInBeats;
    const double y0 = height - beatsHeight;

    // The ruler: a tick at every beat, full height at bar lines, and the beat numbers.
    for (int u = 0; u <= across; ++u) {
        const double x = chartMargin + u * b;
        canvas.line(x, y0, x, y0 + (u % ts == 0 ? beatsHeight : beatsHeight / 2));
        if (u < across) {
            writeText(canvas, style, std::to_string(u % ts + 1), style.beatsFontSize,
                      y0 + beatsHeight, width, Align::Centre, x + b / 2);
        }
    }

    auto* placing = origin.starts ? dynamic_cast<PlacingCanvas*>(&canvas) : nullptr;
    double beat = origin.firstBeat;
    int r = 0;
    double p = 0;
    const std::vector<Block> pieces = wrapBlocks(blockList, across);
    std::vector<PlacedPiece> placed;
    placed.reserve(pieces.size());
    for (const Block& piece : pieces) {
        const double length = piece.length;
        if (p == across) {
            ++r;
            p = 0;
        }
        const double bottom = y0 - (r + 1) * unitHeight;
        canvas.rect(chartMargin + p * b, bottom, length * b, unitHeight, true, false);
        if (placing && length > 0) {
            // The block is the last one starting at or before the piece (a block of no length
            // shares its start with the next).
            const std::vector<double>& starts = *origin.starts;
            const auto after = std::upper_bound(starts.begin(), starts.end(), beat + 1e-9);
            if (after != starts.begin()) {
                placing->placeBlock(origin.section,
                                    static_cast<std::size_t>(after - starts.begin() - 1),
                                    chartMargin + p * b, bottom, length * b, unitHeight);
            }
        }
        beat += length;
        const double centre = chartMargin + (p + length / 2) * b;
        double floor = bottom;
        if (piece.notes) {
            const double notesSize = style.notesFontSize;
            const double notesLine = bottom + 1.3 * notesSize;
            writeText(canvas, style, *piece.notes, notesSize, notesLine, width, Align::Centre,
                      centre);
            // The notes reach as high as their capitals, three quarters of their size above
            // their baseline.
            floor = notesLine - 0.75 * notesSize * style.lineSpacing + 0.75 * notesSize;
        }
        if (piece.chord) {
            const double middle = y0 - r * unitHeight - unitHeight / 2;
            writeChordName(canvas, piece.chord->name, centre, middle, length * b, floor);
        }
        placed.push_back({&piece, r, p});
        p += length;
    }
    drawForm(canvas, style, {chartMargin, y0, b, unitHeight}, placed, endingCut);
}

}  // namespace quillbar

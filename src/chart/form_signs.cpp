#include "chart/form_signs.h"

#include <algorithm>
#include <string>

#include "chart/write_text.h"

namespace quillbar {

namespace {

using Sizes = FormSignSizes;

const char* const segnoSign = "\U0001D10B";

// All pieces of one grid belong to one section.
std::vector<EndingSpan> spansOver(const std::vector<music::FormBlock>& blocks,
                                  const EndingCut& cut) {
    const std::vector<int>& continued = cut.from;
    std::vector<EndingSpan> spans;
    if (blocks.empty()) {
        return spans;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<int>& numbers = blocks[i].marks->ending;
        const bool runsOn = i == 0 && numbers.empty() && !continued.empty();
        if (numbers.empty() && !runsOn) {
            continue;
        }
        const std::size_t last = music::endingEnd(blocks, i);
        const bool ends = !(cut.into && last + 1 == blocks.size());
        spans.push_back({i, last, runsOn ? continued : numbers, !runsOn, ends,
                         ends && blocks[last].marks->repeatEnd > 0});
    }
    return spans;
}

std::vector<music::FormBlock> formBlocks(const std::vector<Block>& pieces) {
    std::vector<music::FormBlock> blocks;
    blocks.reserve(pieces.size());
    for (const Block& piece : pieces) {
        blocks.push_back({&piece.marks, 0});
    }
    return blocks;
}

// The texts at a block's end, in the order they are read; "To Coda" comes last, for the coda sign
// drawn after it.
std::string endText(const music::Marks& marks) {
    std::string text;
    const auto add = [&text](std::string_view part) {
        text += (text.empty() ? "" : "  ") + std::string(part);
    };
    if (marks.repeatEnd > 2) {
        add("\u00D7" + std::to_string(marks.repeatEnd));
    }
    if (marks.fine) {
        add("Fine");
    }
    if (marks.jump != music::Jump::None) {
        add(music::jumpText(marks.jump));
    }
    if (marks.toCoda) {
        add("To Coda");
    }
    return text;
}

// A repeat sign whose thick line lies against the edge at `x`, the thin line and dots on the side
// `inward` points to (+1: right, −1: left).
void drawRepeatSign(layout::Canvas& canvas, double x, double bottom, double height, int inward) {
    const double thickLeft = inward > 0 ? x : x - Sizes::thickBar;
    canvas.rect(thickLeft, bottom, Sizes::thickBar, height, false, true);
    const double thin = x + inward * (Sizes::thickBar + Sizes::thinGap);
    canvas.line(thin, bottom, thin, bottom + height);
    const double dots = thin + inward * Sizes::dotGap;
    const double middle = bottom + height / 2;
    const double spread = Sizes::dotSpread * height;
    canvas.circle(dots, middle + spread, Sizes::dotRadius, false, true);
    canvas.circle(dots, middle - spread, Sizes::dotRadius, false, true);
}

// The coda sign around its centre.
void drawCoda(layout::Canvas& canvas, double x, double y, double radius) {
    const double arm = Sizes::codaArm * radius;
    canvas.circle(x, y, radius, true, false);
    canvas.line(x - arm, y, x + arm, y);
    canvas.line(x, y - arm, x, y + arm);
}

}  // namespace

music::Marks pieceMarks(const music::Marks& marks, bool first, bool last) {
    music::Marks out;
    if (first) {
        out.repeatStart = marks.repeatStart;
        out.ending = marks.ending;
        out.segno = marks.segno;
        out.coda = marks.coda;
    }
    if (last) {
        out.repeatEnd = marks.repeatEnd;
        out.toCoda = marks.toCoda;
        out.fine = marks.fine;
        out.jump = marks.jump;
    }
    return out;
}

std::vector<EndingSpan> endingSpans(const std::vector<Block>& pieces, const EndingCut& cut) {
    return spansOver(formBlocks(pieces), cut);
}

std::vector<int> endingRunningOn(const std::vector<Block>& first, const std::vector<Block>& rest,
                                 const std::vector<int>& from) {
    if (first.empty() || rest.empty()) {
        return {};
    }
    std::vector<Block> all = first;
    all.insert(all.end(), rest.begin(), rest.end());
    for (const EndingSpan& span : endingSpans(all, {from, false})) {
        if (span.first < first.size() && span.last >= first.size()) {
            return span.numbers;
        }
    }
    return {};
}

void drawForm(layout::Canvas& canvas, const Style& style, const GridGeometry& grid,
              const std::vector<PlacedPiece>& pieces, const EndingCut& cut) {
    const bool marked = std::any_of(pieces.begin(), pieces.end(), [](const PlacedPiece& piece) {
        return !piece.block->marks.empty();
    });
    if (pieces.empty() || (!marked && cut.from.empty())) {
        return;
    }
    const double b = grid.beatWidth;
    const double h = grid.unitHeight;
    const auto lineTop = [&grid, h](int line) { return grid.top - line * h; };
    const auto leftEdge = [&grid, b](const PlacedPiece& piece) {
        return grid.left + piece.beat * b;
    };
    const auto rightEdge = [&grid, b](const PlacedPiece& piece) {
        return grid.left + (piece.beat + piece.block->length) * b;
    };
    // Where a block's first piece has room for its marks at the top left: past its repeat sign,
    // then past its ending's number.
    std::vector<double> startRoom;
    startRoom.reserve(pieces.size());
    for (const PlacedPiece& piece : pieces) {
        startRoom.push_back(leftEdge(piece) + Sizes::inset +
                            (piece.block->marks.repeatStart ? Sizes::repeatSign : 0));
    }

    canvas.saveState();
    canvas.setFillColor(layout::Color::Black);
    for (const PlacedPiece& piece : pieces) {
        const music::Marks& marks = piece.block->marks;
        const double bottom = lineTop(piece.line) - h;
        if (marks.repeatStart) {
            drawRepeatSign(canvas, leftEdge(piece), bottom, h, +1);
        }
        if (marks.repeatEnd > 0) {
            drawRepeatSign(canvas, rightEdge(piece), bottom, h, -1);
        }
    }

    // Volta brackets: a line under the boxes' tops, broken where the grid's lines break.
    std::vector<music::FormBlock> blocks;
    blocks.reserve(pieces.size());
    for (const PlacedPiece& piece : pieces) {
        blocks.push_back({&piece.block->marks, 0});
    }
    for (const EndingSpan& span : spansOver(blocks, cut)) {
        std::size_t i = span.first;
        while (i <= span.last) {
            std::size_t j = i;
            while (j < span.last && pieces[j + 1].line == pieces[i].line) {
                ++j;
            }
            const double y = lineTop(pieces[i].line) - Sizes::voltaDrop;
            double x1 = leftEdge(pieces[i]);
            double x2 = rightEdge(pieces[j]);
            if (i == span.first && span.opens) {
                x1 = startRoom[i];
                canvas.line(x1, y, x1, y - Sizes::hookLength);
                const std::string label = music::endingText(span.numbers) + ".";
                writeText(canvas, style, label, style.notesFontSize, y - Sizes::textGap, 0,
                          Align::Left, x1 + Sizes::inset);
                startRoom[i] = x1 + 2 * Sizes::inset + canvas.stringWidth(label);
            }
            if (j == span.last && span.ends) {
                x2 -= Sizes::inset;
                if (span.closes) {
                    canvas.line(x2, y, x2, y - Sizes::hookLength);
                }
            }
            canvas.line(x1, y, x2, y);
            i = j + 1;
        }
    }

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PlacedPiece& piece = pieces[i];
        const music::Marks& marks = piece.block->marks;
        const double top = lineTop(piece.line);
        const double codaRadius = Sizes::codaRadius * style.chordNameFontSize;
        const double codaArm = Sizes::codaArm * codaRadius;
        // Signs at the top left, side by side.
        double x = startRoom[i];
        if (marks.segno) {
            const double size = Sizes::segno * style.chordNameFontSize;
            writeText(canvas, style, segnoSign, size, top - Sizes::textGap, 0, Align::Left, x);
            x += canvas.stringWidth(segnoSign) + Sizes::inset;
        }
        if (marks.coda) {
            drawCoda(canvas, x + codaArm, top - Sizes::voltaDrop - codaArm, codaRadius);
            x += 2 * codaArm + Sizes::inset;
        }
        const std::string text = endText(marks);
        if (!text.empty()) {
            double right =
                rightEdge(piece) - Sizes::inset - (marks.repeatEnd > 0 ? Sizes::repeatSign : 0);
            const double full = style.notesFontSize;
            const double signArm = Sizes::codaArm * Sizes::codaRadius * full;
            const double sign = marks.toCoda ? 2 * signArm + Sizes::inset : 0;
            canvas.setFont(style.font, full);
            const double wide = canvas.stringWidth(text) + sign;
            // A text wider than its room is made smaller to fit, down to half its size.
            const auto fitted = [&](double room) {
                return wide > room && room > 0 ? std::max(full / 2, full * room / wide) : full;
            };
            // Beside the marks at the box's top left; where it does not fit there even at half
            // its size, at the box's bottom instead.
            double size = fitted(right - x);
            double vpos = top - Sizes::voltaDrop - Sizes::textGap;
            if (wide * size / full > right - x) {
                size = fitted(right - leftEdge(piece) - Sizes::inset);
                vpos = top - h + Sizes::inset + 0.75 * size * style.lineSpacing;
            }
            const double scale = size / full;
            if (marks.toCoda) {
                // Centred on the text's capitals, which stand about 0.7 of its size high.
                const double baseline = vpos - 0.75 * size * style.lineSpacing;
                drawCoda(canvas, right - signArm * scale, baseline + 0.35 * size,
                         Sizes::codaRadius * size);
                right -= sign * scale;
            }
            writeText(canvas, style, text, size, vpos, 0, Align::Right, right);
        }
    }
    canvas.restoreState();
}

}  // namespace quillbar

#include "chart/piano_chart.h"

#include "common/error.h"
#include "layout/canvas.h"

namespace quillbar {

namespace {

int keyIndex(const std::string& note) {
    for (int i = 0; i < 12; ++i) {
        if (keyList[static_cast<std::size_t>(i)] == note) {
            return i;
        }
    }
    return -1;
}

const std::string& key(int index) {
    return keyList[static_cast<std::size_t>((index % 12 + 12) % 12)];
}

bool isBlack(int index) {
    return keyDict[static_cast<std::size_t>((index % 12 + 12) % 12)].second == KeyColour::Black;
}

bool isBlackKey(const std::string& name) {
    return isBlack(keyIndex(name));
}

// Sharps and flats that fall on white keys, as keys such as F♯ and G♭ major spell some of their
// notes: C♭ is B, F♭ is E, E♯ is F and B♯ is C.
std::string whiteKeyOf(const std::string& note) {
    static const std::pair<const char*, const char*> names[] = {
        {"C♭", "B"}, {"F♭", "E"}, {"E♯", "F"}, {"B♯", "C"}};
    for (const auto& [written, key] : names) {
        if (note == written) {
            return key;
        }
    }
    return note;
}

}  // namespace

PianoChart::PianoChart(const Style& style, const std::vector<ChordPtr>& chordList)
    : style(style), spaceAfter_(style.separatorSize) {
    for (const ChordPtr& chord : chordList) {
        if (chord->voicings.contains(Instrument::Piano)) {
            pianoChordList.push_back(chord);
        }
    }
}

std::vector<std::string> PianoChart::replaceFlats(const std::vector<std::string>& notes) {
    std::vector<std::string> replaced;
    replaced.reserve(notes.size());
    for (const std::string& note : notes) {
        std::string out = note;
        for (const auto& [flat, sharp] : noteReplacements) {
            if (note == flat) {
                out = sharp;
            }
        }
        replaced.push_back(std::move(out));
    }
    return replaced;
}

PianoChart::Icon PianoChart::calculate(const Chord& chord) const {
    const std::vector<std::string>& written = *chord.voicings.find(Instrument::Piano);
    if (written.empty()) {
        throw Error("The piano voicing of chord " + chord.name + " has no notes.");
    }
    Icon icon;
    icon.voicingList = replaceFlats(written);
    for (std::string& note : icon.voicingList) {
        note = whiteKeyOf(note);
    }
    icon.firstKeyName = written.front();
    std::vector<std::string>& keys = icon.chartKeyList;
    int previous = -1;
    for (const std::string& note : icon.voicingList) {
        const int i = keyIndex(note);
        if (i < 0) {
            throw Error("The piano voicing of chord " + chord.name + " holds the note \"" + note +
                        "\", which the piano chart does not know.");
        }
        if (previous < 0) {
            // Start on a white key: one below the note, or two when that one is black.
            if (isBlack(i - 1)) {
                keys.push_back(key(i - 2));
            }
            keys.push_back(key(i - 1));
            keys.push_back(key(i));
        } else if (i > previous) {
            for (int k = previous + 1; k <= i; ++k) {
                keys.push_back(key(k));
            }
        } else if (i < previous) {
            // The note lies above the one before it, across G♯ to A.
            for (int k = previous + 1; k < 12; ++k) {
                keys.push_back(key(k));
            }
            for (int k = 0; k <= i; ++k) {
                keys.push_back(key(k));
            }
        } else {
            keys.push_back(key(i));
        }
        previous = i;
    }
    // End on a white key too.
    keys.push_back(key(previous + 1));
    if (isBlack(previous + 1)) {
        keys.push_back(key(previous + 2));
    }
    int whiteKeys = 0;
    for (const std::string& name : keys) {
        whiteKeys += isBlackKey(name) ? 0 : 1;
    }
    icon.iconWidth = whiteKeys * whiteKeyWidth;
    return icon;
}

layout::Size PianoChart::wrap(double availWidth, double) {
    const double m = chartMargin;
    const double s = iconHzSpacing;
    int lines = 1;
    double r = m;
    double widest = 0;
    for (const ChordPtr& chord : pianoChordList) {
        const double w = calculate(*chord).iconWidth;
        if (r + w >= availWidth) {
            ++lines;
            r = m;
        } else {
            r += s;
        }
        r += w;
        if (r > widest) {
            // On the first line r runs one spacing ahead of the icon's right edge.
            widest = lines == 1 ? r - s : r;
        }
    }
    oneHeight = chordNameFontSize * lineSpacing + whiteKeyHeight + indicatorFontSize * lineSpacing;
    width = widest;
    height = oneHeight * lines + vSpacing * (lines - 1);
    return {width, height};
}

void PianoChart::checkVoicings() const {
    for (const ChordPtr& chord : pianoChordList) {
        calculate(*chord);
    }
}

std::vector<std::vector<ChordPtr>> PianoChart::splitChordList(const std::vector<ChordPtr>& chords,
                                                              double width) const {
    const double m = chartMargin;
    const double s = iconHzSpacing;
    std::vector<std::vector<ChordPtr>> lines;
    std::vector<ChordPtr> current;
    double r = m;
    for (const ChordPtr& chord : chords) {
        const double w = calculate(*chord).iconWidth;
        if (r + w >= width + s) {
            lines.push_back(std::move(current));
            current = {chord};
            r = m;
        } else {
            current.push_back(chord);
            r += s;
        }
        r += w;
    }
    lines.push_back(std::move(current));
    return lines;
}

void PianoChart::draw(layout::Canvas& canvas) {
    const auto lines = splitChordList(pianoChordList, width);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double v = height - static_cast<double>(k) * (oneHeight + vSpacing) -
                         chordNameFontSize * lineSpacing;
        double x0 = chartMargin;
        for (const ChordPtr& chord : lines[k]) {
            const Icon icon = calculate(*chord);
            canvas.setFont(style.font, chordNameFontSize);
            canvas.drawCentredString(x0 + icon.iconWidth / 2,
                                     v + 0.3 * chordNameFontSize * lineSpacing, chord->name);

            int n = 0;
            for (const std::string& name : icon.chartKeyList) {
                if (!isBlackKey(name)) {
                    canvas.rect(x0 + n * whiteKeyWidth, v - whiteKeyHeight, whiteKeyWidth,
                                whiteKeyHeight, true, false);
                    ++n;
                } else {
                    canvas.rect(x0 + n * whiteKeyWidth - blackKeyWidth / 2, v - blackKeyHeight,
                                blackKeyWidth, blackKeyHeight, true, true);
                }
            }

            const auto label = [&](double x) {
                canvas.setFont(style.font, indicatorFontSize);
                canvas.drawCentredString(x, v - 1.3 * whiteKeyHeight, icon.firstKeyName);
            };
            n = 0;
            std::size_t q = 0;
            for (const std::string& name : icon.chartKeyList) {
                const bool black = isBlackKey(name);
                if (!black) {
                    ++n;
                }
                if (q >= icon.voicingList.size() || name != icon.voicingList[q]) {
                    continue;
                }
                const double x =
                    black ? x0 + n * whiteKeyWidth : x0 + n * whiteKeyWidth - whiteKeyWidth / 2;
                if (q == 0) {
                    label(x);
                }
                ++q;
                if (black) {
                    canvas.setFillColor(layout::Color::White);
                    canvas.circle(x, v - blackKeyHeight + 0.75 * mm, dotRadius, false, true);
                    canvas.setFillColor(layout::Color::Black);
                } else {
                    canvas.circle(x, v - whiteKeyHeight + 1.25 * mm, dotRadius, false, true);
                }
            }
            x0 += icon.iconWidth + iconHzSpacing;
        }
    }
}

}  // namespace quillbar

#include "documents.h"

#include "common/text.h"
#include "document/parsers.h"

namespace quillbar::bench {

Document makeDocument(int sections, int blocks, int chords, double beats) {
    static const char* const roots[] = {"C", "D", "E", "F", "G", "A", "B", "Bb"};
    static const char* const kinds[] = {"", "m", "7", "maj7", "m7"};
    std::vector<ChordPtr> chordList;
    for (int i = 0; i < chords; ++i) {
        const std::string name = parseName(std::string(roots[i % 8]) + kinds[(i / 8) % 5] +
                                           (i >= 40 ? std::to_string(i / 40) : ""));
        chordList.push_back(
            std::make_shared<Chord>(name, VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}},
                                                     {"piano", {"C", "E", "G", "B♭"}}}));
    }
    std::vector<Section> sectionList;
    for (int s = 0; s < sections; ++s) {
        std::vector<Block> blockList;
        for (int b = 0; b < blocks; ++b) {
            blockList.emplace_back(
                b % 4 == 3 ? beats / 2 : beats,
                chordList.empty() ? nullptr : chordList[(s + b) % chordList.size()],
                b % 8 == 0 ? std::optional<std::string>("notes") : std::nullopt);
        }
        sectionList.emplace_back(std::move(blockList), "Section " + std::to_string(s + 1));
    }
    return Document(chordList, sectionList, "Benchmark", "a generated song", "Nobody", "Nobody", 4,
                    "120");
}

std::string macroText(const Document& document) {
    std::string text = "\\quillbar 1\n\\title " + document.title + "\n\\timesig " +
                       std::to_string(document.timeSignature) + "\n";
    for (const ChordPtr& chord : document.chordList) {
        text += "\\chord " + chord->name;
        for (const auto& [instrument, list] : chord->voicings) {
            text += " " + instrument + " " + join(list, ",");
        }
        text += "\n";
    }
    for (const Section& section : document.sectionList) {
        text += "\\section " + *section.name + "\n";
        for (const Block& block : section.blockList) {
            text +=
                (block.chord ? block.chord->name : "NC") + "," + formatNumber(block.length) + " ";
        }
        text += "\n";
    }
    return text;
}

}  // namespace quillbar::bench

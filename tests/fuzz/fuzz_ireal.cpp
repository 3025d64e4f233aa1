// libFuzzer target: the iReal Pro reader, on whole files (links, text, HTML) and, when the input
// starts with '#', on the rest as a chart read straight; every song it accepts must be written
// and read back by the XML format, and the scrambling must undo itself.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/ireal/chart.h"
#include "formats/ireal/ireal.h"
#include "written_reads_back.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillbar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (ireal::unscramble(ireal::scramble(text)) != text) {
        std::abort();
    }
    if (!text.empty() && text.front() == '#') {
        Document document;
        Report report;
        try {
            ireal::detail::readChart(text.substr(1), document, report);
        } catch (const Error&) {
            return 0;
        }
        fuzz::checkWrittenReadsBack(document);
        return 0;
    }
    for (const bool skipBad : {false, true}) {
        try {
            const ireal::Playlist playlist = ireal::readPlaylist(text, "fuzz.html", {skipBad});
            for (const ireal::Song& song : playlist.songs) {
                fuzz::checkWrittenReadsBack(song.document);
            }
        } catch (const Error&) {
        }
    }
    return 0;
}

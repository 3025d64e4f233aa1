// libFuzzer target: the ChordPro reader, the XML writer on whatever it reads, and the ChordPro
// writer, whose text must read back, and read back equal whenever it reported nothing.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/chordpro/reader.h"
#include "formats/chordpro/writer.h"
#include "written_reads_back.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillbar;
    Document document;
    try {
        Report report;
        document = readChordPro(std::string_view(reinterpret_cast<const char*>(data), size),
                                "fuzz.cho", report);
    } catch (const Error&) {
        return 0;
    }
    fuzz::checkWrittenReadsBack(document);
    Report written;
    const std::string text = writeChordPro(document, written);
    try {
        Report report;
        const Document back = readChordPro(text, "written.cho", report);
        if (written.empty() && !(back == document)) {
            std::abort();
        }
    } catch (const Error&) {
        if (written.empty()) {
            std::abort();
        }
    }
    return 0;
}

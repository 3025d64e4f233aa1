// libFuzzer target: the XML reader, and the writer on whatever it reads.

#include <cstdint>
#include <string_view>

#include "written_reads_back.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillbar;
    try {
        fuzz::checkWrittenReadsBack(
            parseXML(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz"));
    } catch (const Error&) {
    }
    return 0;
}

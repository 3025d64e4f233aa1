// libFuzzer target: the macro reader, and the XML writer on whatever it reads.

#include <cstdint>
#include <string_view>

#include "formats/macro_format.h"
#include "written_reads_back.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillbar;
    try {
        fuzz::checkWrittenReadsBack(
            parseMacro(std::string_view(reinterpret_cast<const char*>(data), size), Document()));
    } catch (const Error&) {
    }
    return 0;
}

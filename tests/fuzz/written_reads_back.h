#pragma once

// What the readers accept and the writer can write must read back: otherwise the writer wrote a
// file the program cannot open, and the fuzzer stops here.

#include <cstdlib>

#include "common/error.h"
#include "formats/xml_format.h"

namespace quillbar::fuzz {

inline void checkWrittenReadsBack(const Document& document) {
    std::string written;
    try {
        written = writeXML(document);
    } catch (const Error&) {
        return;  // refused before writing, with a message
    }
    try {
        parseXML(written, "written");
    } catch (const Error&) {
        std::abort();
    }
}

}  // namespace quillbar::fuzz

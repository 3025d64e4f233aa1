// libFuzzer target: rendering whatever document the readers accept (XML, or macro text when the
// input starts with a backslash) to a PDF in memory.

#include <cstdint>
#include <string_view>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "common/error.h"
#include "formats/macro_format.h"
#include "formats/xml_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quillbar::registerChartFonts(quillbar::resourceDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillbar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Document document = !text.empty() && text.front() == '\\'
                                      ? parseMacro(text, Document())
                                      : parseXML(text, "fuzz");
        const Style style;
        Renderer(document, style).stream();
    } catch (const Error&) {
    }
    return 0;
}

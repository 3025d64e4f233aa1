#include "chart/resources.h"

#include "common/error.h"
#include "layout/font_registry.h"

namespace quillbar {

std::filesystem::path resourceDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw Error("Cannot find the program's folder: " + error.message());
    }
    return program.parent_path();
}

void registerChartFonts(const std::filesystem::path& resourceDir) {
    auto& registry = layout::FontRegistry::instance();
    registry.registerFont("FreeSans", resourceDir / "fonts" / "FreeSans.ttf");
#ifdef __APPLE__
    registry.registerFont("HelveticaNeue", "HelveticaNeue.ttc", 0);
#else
    try {
        registry.registerBestMatch("HelveticaNeue", "Helvetica Neue");
    } catch (const Error&) {
        // Without system fonts the name stays unknown, and a render that asks for it fails.
    }
#endif
}

}  // namespace quillbar

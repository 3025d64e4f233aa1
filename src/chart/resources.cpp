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
    const std::filesystem::path programDir = program.parent_path();
    // The fonts folder marks a resource directory: the command-line tool needs nothing else.
    for (const std::filesystem::path& candidate :
         {programDir, programDir.parent_path() / "share" / "quillbar"}) {
        if (std::filesystem::is_directory(candidate / "fonts", error)) {
            return candidate;
        }
    }
    return programDir;
}

void registerChartFonts(const std::filesystem::path& resourceDir) {
    auto& registry = layout::FontRegistry::instance();
    registry.registerFont("FreeSans", resourceDir / "fonts" / "FreeSans.ttf");
#ifdef __APPLE__
    registry.registerFont("HelveticaNeue", "HelveticaNeue.ttc", 0);
#else
    // Asked of fontconfig only when a chart uses it: most use the included font.
    registry.registerBestMatchWhenUsed("HelveticaNeue", "Helvetica Neue");
#endif
}

}  // namespace quillbar

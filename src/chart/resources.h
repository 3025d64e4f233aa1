#pragma once

// The resource directory (the program's own folder, holding fonts/ and ui/) and the fonts the
// chart uses.

#include <filesystem>

namespace quillbar {

std::filesystem::path resourceDirectory();

// Registers "FreeSans" from the fonts folder of the resource directory, and "HelveticaNeue":
// on macOS the system's HelveticaNeue.ttc, elsewhere the system font that fontconfig finds best
// for "Helvetica Neue". Throws Error when FreeSans cannot be registered.
void registerChartFonts(const std::filesystem::path& resourceDir);

}  // namespace quillbar

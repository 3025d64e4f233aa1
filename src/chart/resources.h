#pragma once

// The resource directory (the folder holding fonts/ and ui/) and the fonts the chart uses.

#include <filesystem>

namespace quillbar {

// The program's own folder when it holds the resources (the build tree), else
// <program folder>/../share/quillbar (an installed prefix, /usr for the Debian package).
// When neither holds them the program's own folder is returned, so that a missing font is
// reported where the program looked first.
std::filesystem::path resourceDirectory();

// Registers "FreeSans" from the fonts folder of the resource directory, and "HelveticaNeue":
// on macOS the system's HelveticaNeue.ttc, elsewhere the system font that fontconfig finds best
// for "Helvetica Neue". Throws Error when FreeSans cannot be registered.
void registerChartFonts(const std::filesystem::path& resourceDir);

}  // namespace quillbar

#pragma once

// File names made from songs' titles, for a playlist converted into a folder: safe on any file
// system a folder of songs is carried to, and unique among the files of one conversion.

#include <cstddef>
#include <set>
#include <string>

namespace quillbar::cli {

// A title as a file name, without its extension: no path separators or characters other systems
// refuse (\ / : * ? " < > | become "-" or go), no control characters, no leading dot or space,
// white space as single spaces, at most `maxNameLength` characters. Empty when nothing is left.
std::string safeFileName(const std::string& title);

inline constexpr std::size_t maxNameLength = 100;

class SongFileNames {
  public:
    explicit SongFileNames(std::string extension) : extension_(std::move(extension)) {}

    // "Title.qbml", then "Title (2).qbml", "Title (3).qbml" ... for the same title (in any letter
    // case) again; `fallback` for a title that leaves no name.
    std::string next(const std::string& title, const std::string& fallback);

  private:
    std::string extension_;
    std::set<std::string> taken_;  // in lower case
};

}  // namespace quillbar::cli

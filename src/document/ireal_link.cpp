#include "common/error.h"
#include "ireal.h"

namespace quillbar::ireal {

bool containsLinks(std::string_view bytes) {
    return bytes.find("irealb://") != std::string_view::npos ||
           bytes.find("irealbook://") != std::string_view::npos;
}

Playlist readPlaylist(std::string_view, const std::string& sourceName, const Options&) {
    throw Error(sourceName + ": reading iReal Pro playlists is not yet implemented");
}

std::string unscramble(std::string_view music) {
    return std::string(music);
}

std::string scramble(std::string_view music) {
    return std::string(music);
}

}  // namespace quillbar::ireal

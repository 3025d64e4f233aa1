#pragma once

// iReal Pro links written by the tests themselves: songs with a chart given plain, scrambled into
// their link as the app writes them, and playlists of them.

#include <string>
#include <string_view>
#include <vector>

#include "formats/ireal/ireal.h"

namespace quillbar::test {

using ireal::percentEncoded;

// One song's fields, its chart given plain: "Title=Composer==Style=Key==1r34LbKcu7...".
inline std::string irealSong(const std::string& title, const std::string& chart,
                             const std::string& composer = "Writer Some",
                             const std::string& key = "C", const std::string& style = "Ballad") {
    return title + "=" + composer + "==" + style + "=" + key + "==1r34LbKcu7" +
           ireal::scramble(chart) + "=Jazz-Ballad=80=1";
}

// A playlist's link: its songs, then its name; `encodeSeparators` writes the "=" between fields
// and songs as %3D too, as some pages do.
inline std::string irealPlaylist(const std::vector<std::string>& songs, const std::string& name,
                                 bool encodeSeparators = false) {
    std::string link = "irealb://";
    for (const std::string& song : songs) {
        if (encodeSeparators) {
            link += percentEncoded(song + "===");
        } else {
            std::string fields;
            std::size_t start = 0;
            for (std::size_t at = song.find('='); at != std::string::npos;
                 at = song.find('=', start)) {
                fields += percentEncoded(song.substr(start, at - start)) + "=";
                start = at + 1;
            }
            link += fields + percentEncoded(song.substr(start)) + "===";
        }
    }
    return link + percentEncoded(name);
}

// A single song's link, without a playlist's name.
inline std::string irealLink(const std::string& song) {
    return "irealb://" + percentEncoded(song);
}

}  // namespace quillbar::test

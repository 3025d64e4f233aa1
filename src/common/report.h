#pragma once

// What a reader could not keep of a file as written, or a writer of a document: the one report
// type of every format, and of what the renderer and the performance could not do as asked.

#include <string>
#include <vector>

namespace quillbar {

// Plain sentences, one a note, in the order they were found. A report that stays empty means the
// document went through the format whole.
struct Report {
    std::vector<std::string> notes;

    void add(std::string note) { notes.push_back(std::move(note)); }
    bool empty() const { return notes.empty(); }
};

}  // namespace quillbar

// The shape of the source tree, read from the code: the include graph has no loops, the map in
// docs/architecture.md names exactly the folders each folder includes, the editor's files stay
// short and the song's library small. Which folders a library may include is checked when the
// build is configured (cmake/IncludeRules.cmake).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = fs::path(QUILLBAR_SOURCE_DIR);
const fs::path sources = root / "src";

// Every header and source file under src/, by its path relative to src/ ("chart/style.h").
std::vector<std::string> sourceFiles(const std::string& folder = {}) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(sources / folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
            files.push_back(fs::relative(entry.path(), sources).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> lines(const std::string& file) {
    std::ifstream in(sources / file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The project's headers a file includes ("layout/font_registry.h").
std::vector<std::string> includes(const std::string& file) {
    static const std::regex include(R"(^#include "([a-z_]+/[a-z_/]+\.h)\")");
    std::vector<std::string> found;
    for (const std::string& line : lines(file)) {
        std::smatch match;
        if (std::regex_search(line, match, include) && fs::exists(sources / match[1].str())) {
            found.push_back(match[1].str());
        }
    }
    return found;
}

// A file's unit: a header and its source are one ("layout/shaper.h" and "layout/shaper.cpp" are
// "layout/shaper"), so that two units that use each other are a loop even when each header
// leaves the other out.
std::string unitOf(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}

// The units each unit includes.
std::map<std::string, std::set<std::string>> unitGraph() {
    std::map<std::string, std::set<std::string>> graph;
    for (const std::string& file : sourceFiles()) {
        const std::string unit = unitOf(file);
        graph[unit];
        for (const std::string& included : includes(file)) {
            if (unitOf(included) != unit) {
                graph[unit].insert(unitOf(included));
            }
        }
    }
    return graph;
}

// A loop of includes through a unit, as the units it passes, or nothing.
class LoopFinder {
  public:
    explicit LoopFinder(std::map<std::string, std::set<std::string>> graph)
        : graph_(std::move(graph)) {}

    std::vector<std::string> from(const std::string& unit) {
        if (state_[unit] == Done) {
            return {};
        }
        if (state_[unit] == OnPath) {
            const auto start = std::find(path_.begin(), path_.end(), unit);
            std::vector<std::string> loop(start, path_.end());
            loop.push_back(unit);
            return loop;
        }
        state_[unit] = OnPath;
        path_.push_back(unit);
        for (const std::string& included : graph_[unit]) {
            if (std::vector<std::string> loop = from(included); !loop.empty()) {
                return loop;
            }
        }
        path_.pop_back();
        state_[unit] = Done;
        return {};
    }

  private:
    enum State { Unseen, OnPath, Done };
    std::map<std::string, std::set<std::string>> graph_;
    std::map<std::string, State> state_;
    std::vector<std::string> path_;
};

TEST(Architecture, NoUnitIncludesItselfRoundALoop) {
    const auto graph = unitGraph();
    LoopFinder finder(graph);
    for (const auto& [unit, included] : graph) {
        if (const std::vector<std::string> loop = finder.from(unit); !loop.empty()) {
            std::string shown;
            for (const std::string& step : loop) {
                shown += (shown.empty() ? "" : " → ") + step;
            }
            FAIL() << shown;  // the finder's walk stops at its first loop
        }
    }
}

using FolderGraph = std::map<std::string, std::set<std::string>>;

// The other folders of src/ each folder's files include.
FolderGraph folderIncludes() {
    FolderGraph graph;
    for (const std::string& file : sourceFiles()) {
        const std::string folder = file.substr(0, file.find('/'));
        graph[folder];
        for (const std::string& included : includes(file)) {
            if (const std::string to = included.substr(0, included.find('/')); to != folder) {
                graph[folder].insert(to);
            }
        }
    }
    return graph;
}

// The table under "<!-- includes -->" in docs/architecture.md: "chart → layout, formats, …".
FolderGraph documentedIncludes() {
    std::ifstream in(root / "docs" / "architecture.md");
    FolderGraph graph;
    bool inTable = false;
    int fences = 0;
    static const std::regex row(R"(^([a-z]+)[^→]*→ (.*)$)");
    for (std::string line; std::getline(in, line) && fences < 2;) {
        if (line == "<!-- includes -->") {
            inTable = true;
        } else if (inTable && line.starts_with("```")) {
            ++fences;
        } else if (std::smatch match; inTable && std::regex_match(line, match, row)) {
            std::set<std::string>& to = graph[match[1].str()];
            static const std::regex name("[a-z]+");
            const std::string list = match[2].str();
            for (auto it = std::sregex_iterator(list.begin(), list.end(), name);
                 it != std::sregex_iterator(); ++it) {
                if (it->str() != "nothing") {
                    to.insert(it->str());
                }
            }
        }
    }
    return graph;
}

std::string shown(const std::set<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        text += (text.empty() ? "" : ", ") + folder;
    }
    return text.empty() ? "nothing" : text;
}

TEST(Architecture, TheMapOfTheCodeIsTheCodes) {
    const FolderGraph code = folderIncludes();
    const FolderGraph documented = documentedIncludes();
    ASSERT_FALSE(documented.empty()) << "no table under <!-- includes --> in docs/architecture.md";
    for (const auto& [folder, included] : code) {
        ASSERT_TRUE(documented.contains(folder)) << folder << " is missing from the map";
        EXPECT_EQ(shown(documented.at(folder)), shown(included))
            << "what " << folder << " includes";
    }
    for (const auto& [folder, included] : documented) {
        EXPECT_TRUE(code.contains(folder)) << folder << " is in the map but not in src/";
    }
}

TEST(Architecture, TheEditorIsMadeOfShortFiles) {
    for (const std::string& file : sourceFiles("editor")) {
        EXPECT_LE(lines(file).size(), 500u) << file;
    }
}

TEST(Architecture, TheSongsLibraryStaysSmall) {
    std::size_t total = 0;
    for (const std::string& file : sourceFiles("document")) {
        total += lines(file).size();
    }
    EXPECT_LT(total, 1500u);
}

}  // namespace

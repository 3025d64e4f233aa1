#include "play/fluidsynth_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

#include "common/error.h"

namespace quillbar::play {

namespace {

// The library of the FluidSynth 2 series, as Debian's libfluidsynth3 installs it.
constexpr char libraryName[] = "libfluidsynth.so.3";

template <typename Function>
void find(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr) {
        missing += std::string(missing.empty() ? "" : ", ") + name;
    }
}

FluidSynthLibrary open(std::string& problem) {
    FluidSynthLibrary library{};
    void* handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        problem = std::string("FluidSynth could not be loaded (") + (why ? why : libraryName) +
                  "): install libfluidsynth3 for audio output.";
        return library;
    }
    std::string missing;
    find(handle, "fluid_set_log_function", library.setLogFunction, missing);
    find(handle, "new_fluid_settings", library.newSettings, missing);
    find(handle, "delete_fluid_settings", library.deleteSettings, missing);
    find(handle, "fluid_settings_setnum", library.settingsSetNum, missing);
    find(handle, "fluid_settings_setint", library.settingsSetInt, missing);
    find(handle, "new_fluid_synth", library.newSynth, missing);
    find(handle, "delete_fluid_synth", library.deleteSynth, missing);
    find(handle, "fluid_synth_sfload", library.sfload, missing);
    find(handle, "fluid_synth_program_change", library.programChange, missing);
    find(handle, "fluid_synth_noteon", library.noteOn, missing);
    find(handle, "fluid_synth_noteoff", library.noteOff, missing);
    find(handle, "fluid_synth_all_sounds_off", library.allSoundsOff, missing);
    find(handle, "fluid_synth_write_s16", library.writeS16, missing);
    if (!missing.empty()) {
        problem = std::string("The FluidSynth library ") + libraryName + " lacks " + missing +
                  ": install libfluidsynth3 of FluidSynth 2.";
        return library;
    }
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        library.setLogFunction(level, nullptr, nullptr);
    }
    // The library stays open for the life of the program.
    return library;
}

}  // namespace

const FluidSynthLibrary& fluidSynth() {
    static std::once_flag once;
    static FluidSynthLibrary library;
    static std::string problem;
    std::call_once(once, [] { library = open(problem); });
    if (!problem.empty()) {
        throw Error(problem);
    }
    return library;
}

}  // namespace quillbar::play

#pragma once

// FluidSynth, opened when sound is first made rather than linked: the library and what it loads
// (audio drivers, their libraries) cost every start of the program a tenth of a second, and only
// audio output needs them.

#include <fluidsynth.h>

namespace quillbar::play {

// The functions of libfluidsynth that the synthesizer calls.
struct FluidSynthLibrary {
    decltype(&::fluid_set_log_function) setLogFunction;
    decltype(&::new_fluid_settings) newSettings;
    decltype(&::delete_fluid_settings) deleteSettings;
    decltype(&::fluid_settings_setnum) settingsSetNum;
    decltype(&::fluid_settings_setint) settingsSetInt;
    decltype(&::new_fluid_synth) newSynth;
    decltype(&::delete_fluid_synth) deleteSynth;
    decltype(&::fluid_synth_sfload) sfload;
    decltype(&::fluid_synth_program_change) programChange;
    decltype(&::fluid_synth_noteon) noteOn;
    decltype(&::fluid_synth_noteoff) noteOff;
    decltype(&::fluid_synth_all_sounds_off) allSoundsOff;
    decltype(&::fluid_synth_write_s16) writeS16;
};

// The library, opened once (with its log quietened: the program says what went wrong in its own
// words). Throws Error naming the library and its Debian package when it cannot be opened.
const FluidSynthLibrary& fluidSynth();

}  // namespace quillbar::play

#pragma once

// render's sound outputs: the chart played as a MIDI file or a WAV recording, and the options
// that say how it is played.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "document/document.h"
#include "document_io.h"
#include "formats/formats.h"

namespace quillbar::cli {

struct SoundRequest {
    std::optional<double> tempo;  // beats per minute, over the document's
    int countIn = 1;              // bars
    bool click = true;
    std::optional<std::string> soundFont;
};

// Whether render writes this format by playing the chart (MIDI, WAV) rather than drawing it.
bool isSound(const Format& format);
// The formats played: MIDI and WAV.
std::vector<const Format*> soundFormats();

// --tempo, --count-in, --click and --soundfont, written into `request`, which must outlive the
// verb.
void addSoundOptions(CLI::App& verb, SoundRequest& request);
// Refuses, as a usage error, a sound option given with an output that is not played (or
// --soundfont with one that is not audio).
void refuseSoundOptions(const CLI::App& verb, const Format& format);

// The bytes of the document played in `format`; the performance's notes go to standard error
// after the input's name. Throws Error.
std::string renderSound(const Document& document, const Format& format, const SoundRequest& request,
                        const Input& input);

}  // namespace quillbar::cli

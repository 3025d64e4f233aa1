#include "render_sound.h"

#include <cmath>

#include "common/error.h"
#include "common/text.h"
#include "play/midi_file.h"
#include "play/performance.h"
#include "play/synth.h"
#include "play/wav_file.h"
#include "usage.h"

namespace quillbar::cli {

namespace {

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

constexpr const char* soundOptions[] = {"--tempo", "--count-in", "--click", "--soundfont"};

}  // namespace

bool isSound(const Format& format) {
    return format.id == "midi" || format.id == "wav";
}

std::vector<const Format*> soundFormats() {
    std::vector<const Format*> result;
    for (const Format& format : formats()) {
        if (isSound(format)) {
            result.push_back(&format);
        }
    }
    return result;
}

void addSoundOptions(CLI::App& verb, SoundRequest& request) {
    check(
        verb.add_option_function<std::string>(
                "--tempo",
                [&request](const std::string& text) { request.tempo = *parseFiniteNumber(text); },
                "MIDI and WAV: the tempo in beats per minute, from " +
                    formatPlainNumber(play::minTempo) + " to " + formatPlainNumber(play::maxTempo) +
                    " (default the song's; 120 when it gives none)")
            ->type_name("BPM"),
        [](const std::string& text) -> std::string {
            const std::optional<double> value = parseFiniteNumber(text);
            return value && *value >= play::minTempo && *value <= play::maxTempo
                       ? ""
                       : "needs a number from " + formatPlainNumber(play::minTempo) + " to " +
                             formatPlainNumber(play::maxTempo) + ", not " + inQuotes(text);
        });
    check(verb.add_option_function<std::string>(
                  "--count-in",
                  [&request](const std::string& text) { request.countIn = text[0] - '0'; },
                  "MIDI and WAV: bars of clicks before the song (default 1)")
              ->type_name("0|1|2"),
          [](const std::string& text) -> std::string {
              return text == "0" || text == "1" || text == "2"
                         ? ""
                         : "needs 0, 1 or 2, not " + inQuotes(text);
          });
    check(verb.add_option_function<std::string>(
                  "--click", [&request](const std::string& text) { request.click = text == "on"; },
                  "MIDI and WAV: a click on every beat (default on)")
              ->type_name("on|off"),
          [](const std::string& text) -> std::string {
              return text == "on" || text == "off" ? "" : "needs on or off, not " + inQuotes(text);
          });
    verb.add_option_function<std::string>(
            "--soundfont", [&request](const std::string& path) { request.soundFont = path; },
            "WAV: the General MIDI SoundFont (.sf2) to play with (default the system's, in "
            "/usr/share/sounds/sf2)")
        ->type_name("PATH");
}

void refuseSoundOptions(const CLI::App& verb, const Format& format) {
    for (const char* option : soundOptions) {
        if (verb.count(option) == 0) {
            continue;
        }
        if (!isSound(format)) {
            refuseOption(option, "needs a MIDI or WAV OUTPUT (or --format midi|wav)");
        }
        if (std::string_view(option) == "--soundfont" && format.id != "wav") {
            refuseOption(option, "needs a WAV OUTPUT (or --format wav)");
        }
    }
}

std::string renderSound(const Document& document, const Format& format, const SoundRequest& request,
                        const Input& input) {
    play::Options options;
    options.tempo = request.tempo;
    options.countIn = request.countIn;
    options.click = request.click;
    play::Performance performance;
    try {
        performance = play::perform(document, options);
    } catch (const Error& error) {
        throw Error(inputName(input) + ": " + error.what());
    }
    printReport(inputName(input), performance.report);
    if (format.id == "midi") {
        return play::midiFile(performance, document.title);
    }
    const std::filesystem::path soundFont = play::findSoundFont(
        request.soundFont ? std::optional<std::filesystem::path>(*request.soundFont)
                          : std::nullopt);
    play::Synth synth(soundFont);
    return play::wavFile(play::renderAudio(performance, synth), 2, play::sampleRate);
}

}  // namespace quillbar::cli

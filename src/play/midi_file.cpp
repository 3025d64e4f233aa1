#include "play/midi_file.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/error.h"

namespace quillbar::play {

namespace {

// Events to write in a track, at absolute ticks; `order` puts note-offs before note-ons (and meta
// events first) at the same tick, so that a chord struck again is released before it sounds.
struct Pending {
    long tick;
    int order;
    std::string bytes;
};

void putVariable(std::string& out, unsigned long value) {
    char buffer[5];
    int n = 0;
    buffer[n++] = static_cast<char>(value & 0x7F);
    while ((value >>= 7) != 0) {
        buffer[n++] = static_cast<char>(0x80 | (value & 0x7F));
    }
    while (n > 0) {
        out += buffer[--n];
    }
}

void putBigEndian(std::string& out, unsigned long value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string meta(int type, std::string_view data) {
    std::string out{'\xFF', static_cast<char>(type)};
    putVariable(out, data.size());
    out += data;
    return out;
}

std::string channelMessage(int status, int channel, int a, int b) {
    return {static_cast<char>(status | channel), static_cast<char>(a), static_cast<char>(b)};
}

std::string programChange(int channel, int program) {
    return {static_cast<char>(0xC0 | channel), static_cast<char>(program)};
}

std::string track(std::vector<Pending> events, long end) {
    std::stable_sort(events.begin(), events.end(), [](const Pending& a, const Pending& b) {
        return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
    std::string body;
    long last = 0;
    for (const Pending& event : events) {
        putVariable(body, static_cast<unsigned long>(event.tick - last));
        body += event.bytes;
        last = event.tick;
    }
    putVariable(body, static_cast<unsigned long>(std::max(end, last) - last));
    body += meta(0x2F, "");
    std::string out = "MTrk";
    putBigEndian(out, body.size(), 4);
    return out + body;
}

std::vector<Pending> channelTrack(const Performance& p, const char* name, int channel, int program,
                                  long& end) {
    std::vector<Pending> events{{0, 0, meta(0x03, name)}};
    if (program >= 0) {
        events.push_back({0, 1, programChange(channel, program)});
    }
    for (const NoteEvent& n : p.notes) {
        if (n.channel != channel) {
            continue;
        }
        events.push_back({n.tick, 3, channelMessage(0x90, channel, n.key, n.velocity)});
        events.push_back({n.tick + n.duration, 2, channelMessage(0x80, channel, n.key, 0)});
        end = std::max(end, n.tick + n.duration);
    }
    return events;
}

class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ >= bytes_.size(); }
    std::size_t at() const { return at_; }

    std::uint8_t byte() {
        need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    unsigned long bigEndian(int n) {
        unsigned long value = 0;
        for (int i = 0; i < n; ++i) {
            value = (value << 8) | byte();
        }
        return value;
    }
    unsigned long variable() {
        unsigned long value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) {
                return value;
            }
        }
        throw Error("A MIDI file's number runs over four bytes at byte " + std::to_string(at_) +
                    ".");
    }
    std::string_view take(std::size_t n) {
        need(n);
        const std::string_view out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }

  private:
    void need(std::size_t n) const {
        if (bytes_.size() - at_ < n) {
            throw Error("The MIDI file is cut short at byte " + std::to_string(bytes_.size()) +
                        ".");
        }
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<MidiEvent> readTrack(std::string_view body) {
    Reader in(body);
    std::vector<MidiEvent> events;
    long tick = 0;
    std::uint8_t running = 0;
    while (!in.atEnd()) {
        tick += static_cast<long>(in.variable());
        std::uint8_t status = in.byte();
        MidiEvent event{tick, status, 0, {}};
        if (status == 0xFF) {
            event.metaType = in.byte();
            event.data = bytesOf(in.take(in.variable()));
        } else if (status == 0xF0 || status == 0xF7) {
            event.data = bytesOf(in.take(in.variable()));
        } else {
            std::vector<std::uint8_t> data;
            if (status < 0x80) {
                if (running == 0) {
                    throw Error("A MIDI track has data without a status at byte " +
                                std::to_string(in.at()) + ".");
                }
                data.push_back(status);
                status = running;
            } else {
                running = status;
            }
            const int kind = status & 0xF0;
            const std::size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            while (data.size() < size) {
                data.push_back(in.byte());
            }
            event.status = status;
            event.data = std::move(data);
        }
        events.push_back(std::move(event));
    }
    return events;
}

}  // namespace

std::string midiFile(const Performance& p, const std::string& title) {
    long end = p.endTick;
    std::vector<Pending> conductor;
    if (!title.empty()) {
        conductor.push_back({0, 0, meta(0x03, title)});
    }
    std::string tempo;
    putBigEndian(tempo, static_cast<unsigned long>(std::lround(60e6 / p.bpm)), 3);
    conductor.push_back({0, 1, meta(0x51, tempo)});
    for (const auto& [tick, beats] : p.timeSignatures) {
        // n/4, a click every quarter, eight thirty-seconds to the quarter.
        conductor.push_back({tick, 2, meta(0x58, std::string{static_cast<char>(beats), 2, 24, 8})});
    }
    for (const auto& [tick, name] : p.markers) {
        conductor.push_back({tick, 3, meta(0x06, name)});
    }
    for (const auto& [tick, name] : p.chordNames) {
        conductor.push_back({tick, 4, meta(0x01, name)});
    }
    std::vector<Pending> piano = channelTrack(p, "Piano", pianoChannel, pianoProgram, end);
    std::vector<Pending> bass = channelTrack(p, "Bass", bassChannel, bassProgram, end);
    std::vector<Pending> click = channelTrack(p, "Click", clickChannel, -1, end);

    std::string out = "MThd";
    putBigEndian(out, 6, 4);
    putBigEndian(out, 1, 2);  // format 1
    putBigEndian(out, 4, 2);
    putBigEndian(out, ticksPerQuarter, 2);
    out += track(std::move(conductor), end);
    out += track(std::move(piano), end);
    out += track(std::move(bass), end);
    out += track(std::move(click), end);
    return out;
}

MidiFile readMidiFile(std::string_view bytes) {
    Reader in(bytes);
    if (bytes.substr(0, 4) != "MThd") {
        throw Error("This is not a MIDI file: it does not start with \u201CMThd\u201D.");
    }
    in.take(4);
    const unsigned long headerSize = in.bigEndian(4);
    if (headerSize < 6) {
        throw Error("The MIDI file's header is too short.");
    }
    MidiFile file;
    file.format = static_cast<int>(in.bigEndian(2));
    const unsigned long count = in.bigEndian(2);
    file.division = static_cast<int>(in.bigEndian(2));
    in.take(headerSize - 6);
    while (file.tracks.size() < count) {
        const std::string_view id = in.take(4);
        const std::string_view body = in.take(in.bigEndian(4));
        if (id == "MTrk") {
            file.tracks.push_back(readTrack(body));
        }
    }
    return file;
}

}  // namespace quillbar::play

// Live playback through FluidSynth's file driver, which renders in real time as a sound card
// would: what the position says while playing, loops, speed-up, pause, stop and edits.

#include "play/player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/error.h"
#include "play/songs.h"
#include "support/temp_dir.h"

namespace quillbar::play {
namespace {

using namespace std::chrono_literals;
using Place = std::pair<std::size_t, std::size_t>;

AudioSettings fileDriver(const test::TempDir& dir) {
    AudioSettings settings;
    settings.driver = "file";
    settings.fileName = (dir.path() / "out.wav").string();
    return settings;
}

// One section of `blocks` blocks of `beats` beats, each a C chord.
Document simple(int blocks, double beats = 4, const std::string& tempo = "600") {
    auto c = std::make_shared<Chord>("C", VoicingMap{{"piano", {"C", "E", "G"}}});
    Section section;
    section.name = "A";
    for (int i = 0; i < blocks; ++i) {
        section.blockList.emplace_back(beats, c);
    }
    Document doc({c}, {section}, "Simple");
    doc.tempo = tempo;
    return doc;
}

// Polls the position until the player stops (or `limit` passes), keeping each change.
std::vector<Position> follow(const Player& player, std::chrono::milliseconds limit = 20s) {
    std::vector<Position> seen;
    const auto end = std::chrono::steady_clock::now() + limit;
    // The play command is taken on the audio thread's next call.
    while (player.position().state == Position::State::stopped &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    while (std::chrono::steady_clock::now() < end) {
        const Position now = player.position();
        if (seen.empty() || !(seen.back() == now)) {
            seen.push_back(now);
        }
        if (now.state == Position::State::stopped) {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    return seen;
}

std::vector<Place> places(const std::vector<Position>& seen) {
    std::vector<Place> result;
    for (const Position& p : seen) {
        if (p.cue && (result.empty() || result.back() != Place{p.cue->section, p.cue->block})) {
            result.emplace_back(p.cue->section, p.cue->block);
        }
    }
    return result;
}

TEST(Player, WithoutAnAudioDeviceSaysWhy) {
    AudioSettings none;
    none.driver = "none";
    EXPECT_THROW(Player{none}, Error);
    AudioSettings alsa;  // this machine has no sound card
    alsa.driver = "alsa";
    try {
        Player player(alsa);
        GTEST_SKIP() << "an ALSA device opened";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("No audio device"), std::string::npos)
            << error.what();
        // The headline and the drivers' reasons apart, for a status line and its tooltip.
        const auto* device = dynamic_cast<const NoAudioDevice*>(&error);
        ASSERT_NE(device, nullptr) << error.what();
        EXPECT_EQ(device->reasons().rfind("alsa", 0), 0u) << device->reasons();
        EXPECT_EQ(std::string(error.what()),
                  std::string(NoAudioDevice::headline()) + " (" + device->reasons() + ").");
    }
}

TEST(Player, PlaysTheBlocksInTheirPlayingOrderAndStopsAtTheEnd) {
    const test::TempDir dir;
    Document doc = aaba();
    doc.tempo = "600";
    std::vector<Place> expected;
    for (const Cue& cue : perform(doc).cues) {
        expected.emplace_back(cue.section, cue.block);
    }
    {
        Player player(fileDriver(dir));
        EXPECT_EQ(player.driver(), "file");
        player.play(doc, {});
        const std::vector<Position> seen = follow(player);
        EXPECT_EQ(places(seen), expected);
        EXPECT_EQ(seen.back().state, Position::State::stopped);
        EXPECT_FALSE(seen.back().cue);
        EXPECT_GT(player.firstNoteAt(), 0);
    }
    // Sound went to the file.
    std::ifstream wav(dir.path() / "out.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), {});
    ASSERT_GT(bytes.size(), 44u + 44100u);
    EXPECT_NE(bytes.find_first_not_of('\0', 44), std::string::npos);
}

TEST(Player, LoopsASectionSpeedingUpToTheLimit) {
    const test::TempDir dir;
    Player player(fileDriver(dir));
    Document doc = simple(2, 2, "400");
    doc.sectionList.push_back(doc.sectionList.front());  // not played: the loop is of section 0
    Practice practice;
    practice.loop = Practice::Loop::section;
    practice.times = 3;
    practice.speedUp = 100;
    practice.limit = 550;
    Options options;
    options.section = 0;
    options.countIn = 0;
    player.play(doc, options, practice);
    const std::vector<Position> seen = follow(player);
    EXPECT_EQ(places(seen), (std::vector<Place>{{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}}));
    std::vector<std::pair<int, double>> passes;
    for (const Position& p : seen) {
        if (p.state == Position::State::playing &&
            (passes.empty() || passes.back().first != p.pass)) {
            passes.emplace_back(p.pass, p.bpm);
        }
    }
    EXPECT_EQ(passes, (std::vector<std::pair<int, double>>{{0, 400}, {1, 500}, {2, 550}}));
}

TEST(Player, PausesResumesAndStops) {
    const test::TempDir dir;
    Player player(fileDriver(dir));
    Options options;
    options.countIn = 0;
    Practice forever;
    forever.loop = Practice::Loop::song;
    player.play(simple(8, 4, "240"), options, forever);
    std::this_thread::sleep_for(300ms);
    player.pause();
    std::this_thread::sleep_for(100ms);
    const Position paused = player.position();
    EXPECT_EQ(paused.state, Position::State::paused);
    ASSERT_TRUE(paused.cue);
    std::this_thread::sleep_for(1200ms);  // longer than a block
    EXPECT_EQ(player.position(), paused);
    player.resume();
    std::this_thread::sleep_for(1200ms);
    const Position resumed = player.position();
    EXPECT_EQ(resumed.state, Position::State::playing);
    ASSERT_TRUE(resumed.cue);
    EXPECT_GT(resumed.cue->block, paused.cue->block);
    player.stop();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.position(), Position{});
}

TEST(Player, ATempoChangeTakesEffectAtOnce) {
    const test::TempDir dir;
    Player player(fileDriver(dir));
    Options options;
    options.countIn = 0;
    // Blocks of a bar, 1 s each at 240 bpm; at 480 after a third of the first.
    player.play(simple(4, 4, "240"), options);
    std::this_thread::sleep_for(330ms);
    player.setTempo(480);
    const std::vector<Position> seen = follow(player);
    std::vector<double> starts;
    for (const Position& p : seen) {
        if (p.cue && (starts.empty() || p.cue->block + 1 > starts.size())) {
            starts.push_back(p.since);
            if (p.cue->block > 0) {
                EXPECT_EQ(p.bpm, 480) << p.cue->block;
            }
        }
    }
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t k = 2; k < starts.size(); ++k) {
        EXPECT_NEAR(starts[k] - starts[k - 1], 500, 30) << k;
    }
    EXPECT_EQ(player.options().tempo, 480);
    EXPECT_THROW(player.setTempo(0), Error);
}

TEST(Player, AnEditPlaysFromTheNextBarLine) {
    const test::TempDir dir;
    Player player(fileDriver(dir));
    Options options;
    options.countIn = 0;
    // Six bars of one block each, then the same bars cut in blocks of one beat.
    player.play(simple(6, 4, "600"), options);
    std::this_thread::sleep_for(500ms);  // in the second bar (a bar is 0.4 s)
    ASSERT_TRUE(player.update(simple(24, 1, "600")));
    const std::vector<Position> seen = follow(player);
    // The old blocks play up to a bar line, the new ones from there on: block 4 * n of the new
    // song starts bar n.
    std::optional<Cue> firstNew;
    long lastOld = -1;
    for (const Position& p : seen) {
        if (p.cue && p.cue->block >= 6 && !firstNew) {
            firstNew = p.cue;
        } else if (p.cue && !firstNew) {
            lastOld = p.cue->tick;
        }
    }
    ASSERT_TRUE(firstNew);
    const long bar = 4 * ticksPerQuarter;
    EXPECT_EQ(firstNew->tick % bar, 0);
    EXPECT_EQ(static_cast<long>(firstNew->block) * ticksPerQuarter, firstNew->tick);
    EXPECT_EQ(lastOld + bar, firstNew->tick);
    EXPECT_FALSE(player.update(simple(8)));  // nothing plays now
}

}  // namespace
}  // namespace quillbar::play

// Playback in the window, with FluidSynth's file driver standing in for the sound card: Play moves
// the preview's cursor across the blocks in their playing order and keeps it in sight, a section
// loop plays the section again, Stop brings the cursor back to the start, and Space plays only
// when no text field has the focus. Without an audio device the bar is disabled and says why.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <cstdlib>

#include "editor/editor_driver.h"
#include "editor/transport_bar.h"
#include "play/performance.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;
using test::TempDir;
using Place = std::pair<std::size_t, std::size_t>;

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        test::resetSettings();
        ::setenv("QUILLBAR_AUDIO_DRIVER", "file", 1);
        ::setenv("QUILLBAR_AUDIO_FILE", (dir.path() / "out.wav").c_str(), 1);
    }
    void TearDown() override { ::setenv("QUILLBAR_AUDIO_DRIVER", "none", 1); }
    TempDir dir;
};

// The window on the twelve-bar blues, its transport open, its preview shown, fast and without
// count-in so that the tests are short.
struct Player {
    Driver user{examplePath("twelve-bar-blues.qbml")};
    TransportBar& bar = user.window().transport();
    PDFViewer& viewer = *user.form().pdfArea;
    std::vector<Place> seen;
    int outOfSight = 0;

    Player() {
        QTRY_VERIFY_WITH_TIMEOUT(bar.player() || !bar.unavailable().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(viewer.pageCount() > 0, 20000);
        bar.findChild<QDoubleSpinBox*>("transportTempo")->setValue(600);
        bar.findChild<QComboBox*>("transportCountIn")->setCurrentIndex(0);
        QObject::connect(&bar, &TransportBar::positionChanged, [this] { look(); });
    }

    // Each place the cursor takes while playing, and whether it is in sight there.
    void look() {
        const auto cursor = viewer.cursor();
        if (bar.state() == play::Position::State::stopped || !cursor ||
            (!seen.empty() && seen.back() == *cursor)) {
            return;
        }
        seen.push_back(*cursor);
        const std::vector<QRect> rects = viewer.cursorRects();
        const int top = viewer.verticalScrollBar()->value();
        if (rects.empty() || rects.front().top() < top ||
            rects.front().bottom() > top + viewer.viewport()->height()) {
            ++outOfSight;
        }
    }

    void waitForTheEnd() {
        QTRY_VERIFY_WITH_TIMEOUT(bar.state() == play::Position::State::stopped, 60000);
    }
};

std::vector<Place> playingOrder(const Document& doc, play::Options options) {
    std::vector<Place> places;
    for (const play::Cue& cue : play::perform(doc, options).cues) {
        places.emplace_back(cue.section, cue.block);
    }
    return places;
}

TEST_F(Transport, PlayMovesTheCursorAcrossTheBlocksInOrderAndRestsAtTheStart) {
    Player p;
    ASSERT_TRUE(p.bar.player()) << p.bar.unavailable().toStdString();
    p.bar.findChild<QAction*>("transportPlay")->trigger();
    p.waitForTheEnd();
    play::Options options;
    options.countIn = 0;
    const std::vector<Place> order = playingOrder(p.user.doc(), options);
    ASSERT_GT(order.size(), 12u);
    EXPECT_EQ(p.seen, order);
    // The chart runs over two pages: the view followed the cursor.
    EXPECT_EQ(p.outOfSight, 0);
    EXPECT_EQ(p.viewer.cursor(), order.front());
    EXPECT_FALSE(p.viewer.cursorRects().empty());
}

TEST_F(Transport, LoopRepeatsTheSectionAndStopReturnsTheCursor) {
    Player p;
    ASSERT_TRUE(p.bar.player()) << p.bar.unavailable().toStdString();
    p.user.showTab(Driver::Blocks);
    p.user.pickSection("Intro");
    p.bar.findChild<QComboBox*>("transportLoop")->setCurrentIndex(1);  // the section
    p.bar.findChild<QSpinBox*>("transportTimes")->setValue(2);
    p.bar.findChild<QAction*>("transportPlay")->trigger();
    p.waitForTheEnd();
    const std::vector<Place> intro = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    std::vector<Place> twice = intro;
    twice.insert(twice.end(), intro.begin(), intro.end());
    EXPECT_EQ(p.seen, twice);

    // For ever, until Stop: the cursor goes back to the section's start and stays there.
    p.seen.clear();
    p.bar.findChild<QSpinBox*>("transportTimes")->setValue(0);
    p.bar.findChild<QAction*>("transportPlay")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(p.seen.size() >= 7, 20000);  // into the second pass
    EXPECT_EQ(std::vector<Place>(p.seen.begin(), p.seen.begin() + 7),
              std::vector<Place>(twice.begin(), twice.begin() + 7));
    p.bar.findChild<QAction*>("transportStop")->trigger();
    EXPECT_EQ(p.bar.state(), play::Position::State::stopped);
    EXPECT_EQ(p.viewer.cursor(), Place(0, 0));
    const std::size_t seen = p.seen.size();
    QTest::qWait(600);  // longer than a block at this tempo
    EXPECT_EQ(p.seen.size(), seen);
    EXPECT_EQ(p.viewer.cursor(), Place(0, 0));
    EXPECT_EQ(p.bar.player()->position().state, play::Position::State::stopped);
}

TEST_F(Transport, TheTempoControlChangesThePaceWhilePlaying) {
    Player p;
    ASSERT_TRUE(p.bar.player()) << p.bar.unavailable().toStdString();
    p.bar.findChild<QAction*>("transportPlay")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!p.seen.empty(), 10000);
    EXPECT_EQ(p.bar.player()->position().bpm, 600);
    p.bar.findChild<QDoubleSpinBox*>("transportTempo")->setValue(450);
    QTRY_COMPARE_WITH_TIMEOUT(p.bar.player()->position().bpm, 450.0, 5000);
    EXPECT_EQ(p.bar.state(), play::Position::State::playing);
    p.bar.stop();
}

TEST_F(Transport, SpacePlaysAndPausesUnlessATextFieldHasTheFocus) {
    Player p;
    ASSERT_TRUE(p.bar.player()) << p.bar.unavailable().toStdString();
    p.user.window().activateWindow();
    QLineEdit* title = p.user.form().titleLineEdit;
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Space);
    EXPECT_EQ(p.bar.state(), play::Position::State::stopped);
    EXPECT_TRUE(title->text().endsWith(' '));

    p.viewer.setFocus();
    QTest::keyClick(&p.viewer, Qt::Key_Space);
    EXPECT_EQ(p.bar.state(), play::Position::State::playing);
    QTRY_VERIFY_WITH_TIMEOUT(!p.seen.empty(), 10000);
    QTest::keyClick(&p.viewer, Qt::Key_Space);
    EXPECT_EQ(p.bar.state(), play::Position::State::paused);
    p.bar.stop();
}

TEST_F(Transport, WithoutAnAudioDeviceTheBarIsDisabledAndSaysWhy) {
    ::setenv("QUILLBAR_AUDIO_DRIVER", "alsa", 1);  // this machine has no sound card
    Driver user(examplePath("twelve-bar-blues.qbml"));
    TransportBar& bar = user.window().transport();
    QTRY_VERIFY_WITH_TIMEOUT(bar.player() || !bar.unavailable().isEmpty(), 20000);
    if (bar.player()) {
        GTEST_SKIP() << "an ALSA device opened";
    }
    EXPECT_TRUE(bar.unavailable().startsWith("No audio device")) << bar.unavailable().toStdString();
    EXPECT_FALSE(bar.findChild<QAction*>("transportPlay")->isEnabled());
    EXPECT_FALSE(bar.findChild<QComboBox*>("transportLoop")->isEnabled());
    auto* line = user.window().statusBar()->findChild<QLabel*>("transportStatus");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), bar.unavailable());
    // The rest of the window works as before.
    user.type(user.form().titleLineEdit, "Still editing");
    EXPECT_EQ(user.doc().title, "Still editing");
}

// Without a sound card a few words say so; the drivers' reasons are in their tooltip and on stderr,
// and what the status bar says later takes their place while it is shown: a live render that
// fails says why where everyone can read it.
TEST_F(Transport, WithoutAnAudioDeviceAFewWordsMakeWayForLaterMessages) {
    ::setenv("QUILLBAR_AUDIO_DRIVER", "alsa", 1);
    testing::internal::CaptureStderr();
    Driver user(examplePath("twelve-bar-blues.qbml"));
    TransportBar& bar = user.window().transport();
    QTRY_VERIFY_WITH_TIMEOUT(bar.player() || !bar.unavailable().isEmpty(), 20000);
    const std::string logged = testing::internal::GetCapturedStderr();
    if (bar.player()) {
        GTEST_SKIP() << "an ALSA device opened";
    }
    EXPECT_EQ(bar.unavailable(), "No audio device: playback is off");
    EXPECT_TRUE(bar.unavailableDetails().startsWith("No audio device: playback is off (alsa"))
        << bar.unavailableDetails().toStdString();
    auto* line = user.window().statusBar()->findChild<QLabel*>("transportStatus");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "No audio device: playback is off");
    EXPECT_EQ(line->toolTip(), bar.unavailableDetails());
    EXPECT_NE(logged.find("quillbar: " + bar.unavailableDetails().toStdString()), std::string::npos)
        << logged;
    EXPECT_TRUE(line->isVisible());

    user.showTab(Driver::Page);
    user.type(user.form().topMarginLineEdit, "400");
    QStatusBar& status = *user.window().statusBar();
    QTRY_VERIFY_WITH_TIMEOUT(status.currentMessage().startsWith("Preview not updated: "), 20000);
    EXPECT_FALSE(line->isVisible());
    user.type(user.form().topMarginLineEdit, "10");
    QTRY_VERIFY_WITH_TIMEOUT(status.currentMessage().isEmpty(), 20000);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(user.modals().seen().empty());
}

}  // namespace
}  // namespace quillbar

#pragma once

// The transport: Play/Pause (Space when no text field has the focus), Stop, the loop (off, the
// section shown in the Blocks tab, or the song), how many times, the speed-up per loop and its
// limit, the tempo and the count-in. The player opens on a worker thread when the window does;
// without an audio device the bar stays disabled and a few words on the status bar say so
// ("No audio device: playback is off"), the drivers' reasons in their tooltip and on stderr; any
// later message on the status bar takes their place while it is shown. While playing,
// a timer reads the player's position about sixty times a second and moves the preview's cursor;
// every change of the model is performed on a worker thread and handed to the player, which
// plays it from the next bar line.

#include <QFutureWatcher>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>

#include "editor/editing_model.h"
#include "editor/pdf_viewer.h"
#include "play/player.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QStatusBar;

namespace quillbar {

class TransportBar : public QToolBar {
    Q_OBJECT
  public:
    // `section` says which section a section loop plays.
    TransportBar(const EditingModel& model, PDFViewer& viewer, QStatusBar& statusBar,
                 std::function<std::optional<std::size_t>()> section, QWidget* parent = nullptr);
    ~TransportBar() override;

    // The player, once it opened (null before, and without an audio device).
    play::Player* player() { return player_.get(); }
    // Why there is no playback, in a few words (empty while it opens or once it has).
    const QString& unavailable() const { return unavailable_; }
    // The whole reason, each driver's included.
    const QString& unavailableDetails() const { return unavailableDetails_; }
    play::Position::State state() const { return state_; }
    // The last position read from the player.
    const play::Position& position() const { return position_; }

    void playPause();
    void stop();

  signals:
    // The player opened, or could not (unavailable() says why).
    void opened();
    void positionChanged();

  private:
    struct Opened {
        std::shared_ptr<play::Player> player;
        QString error;    // in a few words
        QString details;  // in full
        bool switchedOff = false;
    };
    void openDone();
    void poll();
    void documentChanged();
    // The block the cursor rests on when nothing plays: where the last play started.
    void rest();
    void enableControls();
    // An edit while playing is performed on a worker thread, one at a time, the newest last.
    void performEdit();
    void editPerformed();
    QFutureWatcher<std::optional<play::Performance>> performing_;
    bool editWaiting_ = false;
    // Play performs the song on a worker thread too, and starts the player when it is done.
    struct Start {
        std::optional<play::Performance> performance;
        QString error;
    };
    QFutureWatcher<Start> starting_;
    play::Options startOptions_;
    play::Practice startPractice_;
    void started();

    const EditingModel& model_;
    PDFViewer& viewer_;
    QLabel* status_;
    std::function<std::optional<std::size_t>()> section_;
    QFutureWatcher<Opened> opening_;
    std::shared_ptr<play::Player> player_;
    QString unavailable_;
    QString unavailableDetails_;
    QTimer poll_;
    play::Position::State state_ = play::Position::State::stopped;
    play::Position position_;
    bool seenPlaying_ = false;
    std::optional<std::string> documentTempo_;
    bool tempoRead_ = false;

    QAction* playAction_;
    QAction* stopAction_;
    QComboBox* loop_;
    QSpinBox* times_;
    QDoubleSpinBox* speedUp_;
    QDoubleSpinBox* limit_;
    QDoubleSpinBox* tempo_;
    QComboBox* countIn_;
};

}  // namespace quillbar

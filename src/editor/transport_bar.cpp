#include "editor/transport_bar.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace quillbar {

namespace {

// The interval of the cursor's timer: half a frame at 60 Hz, so that the cursor is drawn in the
// frame its block begins to sound in.
constexpr int kPollMs = 8;

// Space types into these; anywhere else it plays and pauses.
bool typesText(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
        return true;
    }
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

// The first words of a message, before its details: up to " (" or ": ", without a final stop.
QString headline(const QString& message) {
    int end = message.size();
    for (const char* mark : {" (", ": "}) {
        if (const int at = message.indexOf(mark); at >= 0) {
            end = std::min(end, at);
        }
    }
    QString words = message.left(end);
    if (words.endsWith('.')) {
        words.chop(1);
    }
    return words;
}

double documentTempo(const Document& doc) {
    return doc.tempo ? play::tempoOf(*doc.tempo).value_or(play::defaultTempo) : play::defaultTempo;
}

}  // namespace

TransportBar::TransportBar(const EditingModel& model, PDFViewer& viewer, QStatusBar& statusBar,
                           std::function<std::optional<std::size_t>()> section, QWidget* parent)
    : QToolBar("Transport", parent),
      model_(model),
      viewer_(viewer),
      status_(new QLabel(&statusBar)),
      section_(std::move(section)) {
    setObjectName("transportBar");
    status_->setObjectName("transportStatus");
    // Not a permanent widget: a message on the status bar takes its place while it is shown. The
    // status bar hides such a widget only if it is visible when the message comes, which a message
    // shown before the window is (one about the document opened) is not: follow the message.
    statusBar.addWidget(status_);
    connect(&statusBar, &QStatusBar::messageChanged, status_,
            [this](const QString& message) { status_->setVisible(message.isEmpty()); });

    playAction_ = addAction("Play");
    playAction_->setObjectName("transportPlay");
    playAction_->setShortcut(Qt::Key_Space);
    playAction_->setShortcutContext(Qt::WindowShortcut);
    playAction_->setToolTip("Play or pause (Space)");
    connect(playAction_, &QAction::triggered, this, [this] {
        // A text field takes Space as a character (it asks for the key first); the check
        // covers whatever else types.
        if (!typesText(QApplication::focusWidget())) {
            playPause();
        }
    });
    stopAction_ = addAction("Stop");
    stopAction_->setObjectName("transportStop");
    connect(stopAction_, &QAction::triggered, this, &TransportBar::stop);
    addSeparator();

    addWidget(new QLabel("Loop ", this));
    loop_ = new QComboBox(this);
    loop_->setObjectName("transportLoop");
    loop_->addItems({"Off", "Section", "Song"});
    loop_->setToolTip("Loop the section shown in the Blocks tab, or the whole song");
    addWidget(loop_);
    times_ = new QSpinBox(this);
    times_->setObjectName("transportTimes");
    times_->setRange(0, 999);
    times_->setSpecialValueText("forever");
    times_->setSuffix(" times");
    times_->setToolTip("How many times the loop plays");
    addWidget(times_);
    speedUp_ = new QDoubleSpinBox(this);
    speedUp_->setObjectName("transportSpeedUp");
    speedUp_->setRange(0, 60);
    speedUp_->setDecimals(0);
    speedUp_->setPrefix("+");
    speedUp_->setSuffix(" bpm a loop");
    speedUp_->setToolTip("Speed up on each loop");
    addWidget(speedUp_);
    limit_ = new QDoubleSpinBox(this);
    limit_->setObjectName("transportLimit");
    limit_->setRange(play::minTempo, play::maxTempo);
    limit_->setDecimals(0);
    limit_->setPrefix("up to ");
    limit_->setSuffix(" bpm");
    limit_->setValue(200);
    addWidget(limit_);
    addSeparator();

    addWidget(new QLabel("Tempo ", this));
    tempo_ = new QDoubleSpinBox(this);
    tempo_->setObjectName("transportTempo");
    tempo_->setRange(play::minTempo, play::maxTempo);
    tempo_->setDecimals(0);
    tempo_->setSuffix(" bpm");
    tempo_->setToolTip("The tempo; a change while playing takes effect at once");
    addWidget(tempo_);
    connect(tempo_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double bpm) {
        if (player_ && state_ != play::Position::State::Stopped && !starting_.isRunning()) {
            player_->setTempo(bpm);
        }
    });
    addWidget(new QLabel(" Count-in ", this));
    countIn_ = new QComboBox(this);
    countIn_->setObjectName("transportCountIn");
    countIn_->addItems({"0", "1 bar", "2 bars"});
    countIn_->setCurrentIndex(1);
    addWidget(countIn_);

    documentChanged();
    connect(&model_, &EditingModel::changed, this, &TransportBar::documentChanged);
    poll_.setInterval(kPollMs);
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, &TransportBar::poll);

    enableControls();
    const play::AudioSettings settings = play::AudioSettings::fromEnvironment();
    connect(&opening_, &QFutureWatcher<Opened>::finished, this, &TransportBar::openDone);
    connect(&performing_, &QFutureWatcher<std::optional<play::Performance>>::finished, this,
            &TransportBar::editPerformed);
    connect(&starting_, &QFutureWatcher<Start>::finished, this, &TransportBar::started);
    opening_.setFuture(QtConcurrent::run([settings] {
        Opened result;
        result.switchedOff = settings.driver == "none";
        try {
            result.player = std::make_shared<play::Player>(settings);
        } catch (const play::NoAudioDevice& error) {
            result.error = play::NoAudioDevice::headline();
            result.details = QString::fromUtf8(error.what());
        } catch (const std::exception& error) {
            result.details = QString::fromUtf8(error.what());
            result.error = headline(result.details);
        }
        return result;
    }));
}

TransportBar::~TransportBar() {
    opening_.waitForFinished();
    performing_.waitForFinished();
    starting_.waitForFinished();
}

void TransportBar::openDone() {
    const Opened result = opening_.result();
    player_ = result.player;
    unavailable_ = player_ ? QString() : result.error;
    unavailableDetails_ = player_ ? QString() : result.details;
    status_->setText(unavailable_);
    status_->setToolTip(unavailableDetails_);
    setToolTip(unavailableDetails_);
    // Playback switched off on purpose (QUILLBAR_AUDIO_DRIVER=none) is no fault to log.
    if (!player_ && !result.switchedOff) {
        std::fprintf(stderr, "quillbar: %s\n", unavailableDetails_.toLocal8Bit().constData());
    }
    enableControls();
    emit opened();
}

void TransportBar::enableControls() {
    const bool on = player_ != nullptr;
    for (QAction* action : actions()) {
        action->setEnabled(on);
    }
    for (QWidget* widget : {static_cast<QWidget*>(loop_), static_cast<QWidget*>(times_),
                            static_cast<QWidget*>(speedUp_), static_cast<QWidget*>(limit_),
                            static_cast<QWidget*>(tempo_), static_cast<QWidget*>(countIn_)}) {
        widget->setEnabled(on);
    }
}

void TransportBar::playPause() {
    if (!player_ || starting_.isRunning()) {
        return;
    }
    using State = play::Position::State;
    if (state_ == State::Playing) {
        player_->pause();
        state_ = State::Paused;
        playAction_->setText("Play");
        return;
    }
    if (state_ == State::Paused) {
        player_->resume();
        state_ = State::Playing;
        playAction_->setText("Pause");
        return;
    }
    play::Options options;
    options.tempo = tempo_->value();
    options.countIn = countIn_->currentIndex();
    play::Practice practice;
    practice.loop = static_cast<play::Practice::Loop>(loop_->currentIndex());
    practice.times = times_->value();
    practice.speedUp = speedUp_->value();
    practice.limit = limit_->value();
    if (practice.loop == play::Practice::Loop::Section) {
        options.section = section_().value_or(0);
    }
    startOptions_ = options;
    startPractice_ = practice;
    state_ = State::Playing;
    seenPlaying_ = false;
    playAction_->setText("Pause");
    starting_.setFuture(QtConcurrent::run([doc = model_.document(), options] {
        Start start;
        try {
            start.performance = play::perform(doc, options);
        } catch (const std::exception& error) {
            start.error = QString::fromUtf8(error.what());
        }
        return start;
    }));
}

void TransportBar::started() {
    Start start = starting_.result();
    if (state_ != play::Position::State::Playing || !player_) {
        return;  // stopped meanwhile
    }
    if (!start.performance) {
        state_ = play::Position::State::Stopped;
        playAction_->setText("Play");
        if (auto* bar = qobject_cast<QStatusBar*>(status_->parentWidget())) {
            bar->showMessage("Cannot play: " + start.error, 10000);
        }
        return;
    }
    player_->play(std::move(*start.performance), startOptions_, startPractice_);
    if (tempo_->value() != startOptions_.tempo) {
        player_->setTempo(tempo_->value());  // changed while the song was being performed
    }
    poll_.start();
}

void TransportBar::stop() {
    if (!player_) {
        return;
    }
    player_->stop();
    state_ = play::Position::State::Stopped;
    playAction_->setText("Play");
    poll_.stop();
    position_ = {};
    rest();
    emit positionChanged();
}

void TransportBar::rest() {
    if (const std::optional<play::Cue> first = player_ ? player_->firstCue() : std::nullopt) {
        viewer_.setCursor(std::pair(first->section, first->block));
    } else {
        viewer_.setCursor(std::nullopt);
    }
}

void TransportBar::poll() {
    if (!player_) {
        return;
    }
    const play::Position now = player_->position();
    using State = play::Position::State;
    if (now.state == State::Playing) {
        seenPlaying_ = true;
    }
    if (state_ == State::Playing && seenPlaying_ && now.state == State::Stopped) {
        // The song (or the last loop) came to its end.
        state_ = State::Stopped;
        playAction_->setText("Play");
        poll_.stop();
        position_ = now;
        rest();
        emit positionChanged();
        return;
    }
    if (now == position_) {
        return;
    }
    position_ = now;
    if (now.cue) {
        viewer_.setCursor(std::pair(now.cue->section, now.cue->block));
    }
    emit positionChanged();
}

void TransportBar::documentChanged() {
    const Document& doc = model_.document();
    // The tempo control follows the document's tempo text when that changes.
    if (!tempoRead_ || doc.tempo != documentTempo_) {
        tempoRead_ = true;
        documentTempo_ = doc.tempo;
        tempo_->setValue(documentTempo(doc));
    }
    if (player_ && state_ != play::Position::State::Stopped) {
        editWaiting_ = true;
        performEdit();
    }
}

void TransportBar::performEdit() {
    if (!editWaiting_ || performing_.isRunning()) {
        return;
    }
    editWaiting_ = false;
    performing_.setFuture(
        QtConcurrent::run([doc = model_.document(),
                           options = player_->options()]() -> std::optional<play::Performance> {
            try {
                return play::perform(doc, options);
            } catch (const std::exception&) {
                return std::nullopt;  // a form that cannot be played: the old one plays on
            }
        }));
}

void TransportBar::editPerformed() {
    std::optional<play::Performance> performance = performing_.result();
    if (performance && player_ && state_ != play::Position::State::Stopped) {
        player_->update(std::move(*performance));
    }
    performEdit();
}

}  // namespace quillbar

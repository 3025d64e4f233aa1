#include "editor/transpose_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/song_music.h"

namespace quillbar {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The keys of one mode in the order of the keyboard from C, each by its plainest name, and by
// both where two are equally plain (F♯ and G♭ major, D♯ and E♭ minor).
std::vector<music::Key> keysOf(bool minor) {
    std::vector<music::Key> keys;
    for (int pitch = 0; pitch < 12; ++pitch) {
        const music::Key sharp = music::plainestKey(pitch, minor, music::Spelling::Sharps);
        const music::Key flat = music::plainestKey(pitch, minor, music::Spelling::Flats);
        keys.push_back(sharp);
        if (!(flat == sharp)) {
            keys.push_back(flat);
        }
    }
    return keys;
}

void selectKey(QComboBox* combo, const music::Key& key) {
    const int entry = combo->findText(qt(music::keyName(key)));
    if (entry >= 0) {
        combo->setCurrentIndex(entry);
    }
}

}  // namespace

TransposeDialog::TransposeDialog(const Document& document, QWidget* parent)
    : QDialog(parent), songKey_(keyOfSong(document)) {
    setWindowTitle("Transpose");
    bySemitonesButton = new QRadioButton("By &semitones:", this);
    semitonesSpinBox = new QSpinBox(this);
    semitonesSpinBox->setRange(-11, 11);
    toKeyButton = new QRadioButton("To &key:", this);
    keyComboBox = new QComboBox(this);
    songKeyComboBox = new QComboBox(this);
    spellingComboBox = new QComboBox(this);
    spellingComboBox->addItems({"Flats", "Sharps"});
    spellingComboBox->setToolTip("How to write F♯ or G♭ major and D♯ or E♭ minor");
    resultLabel = new QLabel(this);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bySemitonesButton->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(bySemitonesButton, semitonesSpinBox);
    form->addRow(toKeyButton, keyComboBox);
    form->addRow("The song's key:", songKeyComboBox);
    form->addRow("Prefer:", spellingComboBox);
    form->addRow("Result:", resultLabel);
    auto* layout = new QVBoxLayout(this);
    if (!songKey_) {
        layout->addWidget(new QLabel("No chord names a key: the song is taken to be in C.", this));
    }
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The song's key offers every key of both modes; the target keys follow its mode.
    for (const bool minor : {false, true}) {
        for (const music::Key& key : keysOf(minor)) {
            songKeyComboBox->addItem(qt(music::keyName(key)));
        }
    }
    const music::Key songKey = songKey_.value_or(music::Key{});
    if (songKeyComboBox->findText(qt(music::keyName(songKey))) < 0) {
        // A key written with more sharps or flats than it needs, such as A♯: offered as written.
        songKeyComboBox->insertItem(0, qt(music::keyName(songKey)));
    }
    selectKey(songKeyComboBox, songKey);
    fillKeys();
    selectKey(keyComboBox, songKey);

    const auto changed = [this] { showResult(); };
    connect(bySemitonesButton, &QRadioButton::toggled, this, changed);
    connect(semitonesSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        bySemitonesButton->setChecked(true);
        showResult();
    });
    connect(keyComboBox, QOverload<int>::of(&QComboBox::activated), this,
            [this] { toKeyButton->setChecked(true); });
    connect(keyComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(songKeyComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        fillKeys();
        showResult();
    });
    connect(spellingComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showResult();
}

void TransposeDialog::fillKeys() {
    const std::optional<music::Key> songKey =
        music::parseKey(songKeyComboBox->currentText().toStdString());
    const bool minor = songKey && songKey->minor;
    const QString chosen = keyComboBox->currentText();
    const QSignalBlocker hold(keyComboBox);
    keyComboBox->clear();
    for (const music::Key& key : keysOf(minor)) {
        keyComboBox->addItem(qt(music::keyName(key)));
    }
    // The same key in the other mode when the mode changed: C becomes Cm.
    QString same = chosen;
    if (minor && !same.endsWith('m')) {
        same += 'm';
    } else if (!minor && same.endsWith('m')) {
        same.chop(1);
    }
    keyComboBox->setCurrentIndex(std::max(0, keyComboBox->findText(same)));
}

music::TransposeRequest TransposeDialog::request() const {
    music::TransposeRequest request;
    if (bySemitonesButton->isChecked()) {
        request.semitones = semitonesSpinBox->value();
    } else {
        request.to = music::parseKey(keyComboBox->currentText().toStdString());
    }
    const std::optional<music::Key> songKey =
        music::parseKey(songKeyComboBox->currentText().toStdString());
    if (songKey && !(songKey_ && *songKey == *songKey_)) {
        request.from = songKey;
    }
    request.prefer =
        spellingComboBox->currentIndex() == 1 ? music::Spelling::Sharps : music::Spelling::Flats;
    return request;
}

void TransposeDialog::showResult() {
    const music::TransposeRequest asked = request();
    try {
        const music::Transposition step = music::transpositionFor(asked, songKey_);
        resultLabel->setText(qt(music::keyName(step.from()) + " to " + music::keyName(step.to())));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
    } catch (const std::exception& error) {
        resultLabel->setText(qt(error.what()));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
}

}  // namespace quillbar

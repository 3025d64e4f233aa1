#include "editor/song_fields.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <tuple>
#include <vector>

#include "ui_mainwindow.h"

namespace quillbar {

namespace {

// Steps of typing in one field merge; each field has its own key.
enum FieldKey : int {
    TitleKey = 1,
    SubtitleKey,
    ComposerKey,
    ArrangerKey,
    TempoKey,
    TimeSignatureKey,
};

}  // namespace

SongFields::Widgets SongFields::of(Ui::MainWindow& form) {
    return {form.titleLineEdit,    form.subtitleLineEdit, form.composerLineEdit,
            form.arrangerLineEdit, form.tempoLineEdit,    form.timeSignatureSpinBox,
            form.keyComboBox,      form.capoSpinBox};
}

SongFields::SongFields(const Widgets& widgets, EditingModel& model, QStatusBar& status,
                       QObject* parent)
    : Room(model, status, widgets.title, parent), ui_(widgets) {
    {
        const QScopedValueRollback<bool> hold(filling_, true);
        // Zero stands for "unchanged" when the form is read; past the widest bar a document has
        // no chart.
        ui_.timeSignature->setMaximum(maxTimeSignature);
        fillKeyPicker();
    }
    connect(ui_.title, &QLineEdit::textChanged, this, [this] {
        fieldEdit("Edit Title", TitleKey,
                  [this](Document& doc, Style&) { doc.title = text(ui_.title->text()); });
    });
    const auto songText = [this](QLineEdit* field, const QString& label, int key,
                                 std::optional<std::string> Document::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, field, label, key, member] {
            fieldEdit("Edit " + label, key,
                      [&](Document& doc, Style&) { doc.*member = optionalText(field); });
        });
    };
    songText(ui_.subtitle, "Subtitle", SubtitleKey, &Document::subtitle);
    songText(ui_.composer, "Composer", ComposerKey, &Document::composer);
    songText(ui_.arranger, "Arranger", ArrangerKey, &Document::arranger);
    songText(ui_.tempo, "Tempo", TempoKey, &Document::tempo);
    connect(ui_.timeSignature, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int beats) {
                if (filling_) {
                    return;
                }
                if (beats != 0) {
                    fieldEdit("Edit Time Signature", TimeSignatureKey,
                              [&](Document& doc, Style&) { doc.timeSignature = beats; });
                }
                emit beatsChanged();
            });
    connect(ui_.key, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        fieldEdit("Edit Key", 0, [this](Document& doc, Style&) { doc.key = selectedKey(); });
    });
    connect(ui_.capo, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        fieldEdit("Edit Capo", 0, [this](Document& doc, Style&) { doc.capo = selectedCapo(); });
    });
}

void SongFields::fillKeyPicker() {
    ui_.key->addItem("none");
    std::vector<music::Key> keys = music::songKeys();
    // As a musician looks a key up: by letter from C, flats before sharps; majors, then minors.
    std::stable_sort(keys.begin(), keys.end(), [](const music::Key& a, const music::Key& b) {
        const auto place = [](const music::Key& k) {
            return std::tuple(k.minor, k.tonic.letter, k.tonic.accidental);
        };
        return place(a) < place(b);
    });
    for (const music::Key& key : keys) {
        ui_.key->addItem(qt(music::keyName(key)), qt(music::keyName(key)));
    }
    ui_.key->setMaxVisibleItems(16);
}

std::optional<music::Key> SongFields::selectedKey() const {
    return music::parseSongKey(text(ui_.key->currentData().toString()));
}

std::optional<int> SongFields::selectedCapo() const {
    const int fret = ui_.capo->value();
    return fret == 0 ? std::nullopt : std::optional<int>(fret);
}

void SongFields::show() {
    const QScopedValueRollback<bool> hold(filling_, true);
    const Document& doc = document();
    ui_.title->setText(qt(doc.title));
    ui_.subtitle->setText(qt(doc.subtitle.value_or("")));
    ui_.composer->setText(qt(doc.composer.value_or("")));
    ui_.arranger->setText(qt(doc.arranger.value_or("")));
    ui_.timeSignature->setValue(doc.timeSignature);
    ui_.tempo->setText(qt(doc.tempo.value_or("")));
    const int at = doc.key ? ui_.key->findData(qt(music::keyName(*doc.key))) : 0;
    ui_.key->setCurrentIndex(std::max(at, 0));
    ui_.capo->setValue(doc.capo.value_or(0));
}

void SongFields::read(Document& doc) const {
    doc.title = text(ui_.title->text());
    doc.subtitle = optionalText(ui_.subtitle);
    doc.composer = optionalText(ui_.composer);
    doc.arranger = optionalText(ui_.arranger);
    doc.tempo = optionalText(ui_.tempo);
    if (const int beats = ui_.timeSignature->value(); beats != 0) {
        doc.timeSignature = beats;
    }
    doc.key = selectedKey();
    doc.capo = selectedCapo();
}

}  // namespace quillbar

#include "editor/chord_names_menu.h"

#include <QActionGroup>
#include <QSettings>

#include "chart/shown_chords.h"
#include "editor/application.h"

namespace quillbar {

namespace {

constexpr const char* namesKey = "chordNames";
constexpr const char* capoNamesKey = "capoNames";

const std::pair<CapoNames, const char*> capoNamesLabels[] = {
    {CapoNames::Both, "With a Capo, Sounding and Shape Names"},
    {CapoNames::Shapes, "With a Capo, Shape Names Only"},
};

QString capoNamesId(CapoNames capoNames) {
    for (const auto& [id, value] : capoNamesDict) {
        if (value == capoNames) {
            return qt(id);
        }
    }
    return {};
}

}  // namespace

ChordNamesMenu::ChordNamesMenu(QMenu* view, EditingModel& model, QStatusBar& status,
                               QObject* parent)
    : Room(model, status, view, parent) {
    // The names as the last session left them.
    const QSettings& settings = gui::settings();
    ChartView shown = model.chartView();
    if (const std::optional<music::NameStyle> names =
            music::parseNameStyle(text(settings.value(namesKey).toString()))) {
        shown.names = *names;
    }
    if (const CapoNames* capoNames =
            lookup(capoNamesDict, text(settings.value(capoNamesKey).toString()))) {
        shown.capoNames = *capoNames;
    }
    model.setChartView(shown);

    view->addSeparator();
    QMenu* menu = view->addMenu("Chord &Names");
    menu->setObjectName("menuChordNames");
    auto* names = new QActionGroup(menu);
    for (const music::NameStyleEntry& entry : music::nameStyles()) {
        QAction* action = menu->addAction(qt(std::string(entry.label)));
        action->setObjectName(qt("actionNames_" + std::string(entry.id)));
        action->setCheckable(true);
        action->setChecked(entry.style == shown.names);
        names->addAction(action);
        connect(action, &QAction::triggered, this, [this, chosen = entry.style] {
            choose(chosen, this->model().chartView().capoNames);
        });
    }
    menu->addSeparator();
    auto* capo = new QActionGroup(menu);
    for (const auto& [value, label] : capoNamesLabels) {
        QAction* action = menu->addAction(label);
        action->setObjectName("actionCapoNames_" + capoNamesId(value));
        action->setCheckable(true);
        action->setChecked(value == shown.capoNames);
        capo->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, chosen = value] { choose(this->model().chartView().names, chosen); });
    }
    connect(&model, &EditingModel::changed, this, &ChordNamesMenu::sayNotes);
}

void ChordNamesMenu::choose(music::NameStyle names, CapoNames capoNames) {
    QSettings& settings = gui::settings();
    settings.setValue(namesKey, qt(std::string(music::nameStyleEntry(names).id)));
    settings.setValue(capoNamesKey, capoNamesId(capoNames));
    model().setChartView({names, capoNames});
}

void ChordNamesMenu::sayNotes() {
    QStringList lines;
    for (const std::string& note : chordNameNotes(document(), model().chartView()).notes) {
        lines.append(qt(note));
    }
    // Said when it changes, not at every keystroke.
    const QString notes = lines.join(" ");
    if (notes != notes_) {
        notes_ = notes;
        if (!notes.isEmpty()) {
            say(notes, 10000);
        }
    }
}

}  // namespace quillbar

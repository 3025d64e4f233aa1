// View ▸ Chord Names: how the chart shows chord names, kept in the settings, and what the names
// needed to know said in the status bar.

#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include "chart/shown_chords.h"
#include "editor/application.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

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

void DocumentWindow::bindChordNames() {
    // The names as the last session left them.
    const QSettings& settings = gui::settings();
    ChartView view = model_.chartView();
    if (const std::optional<music::NameStyle> names =
            music::parseNameStyle(text(settings.value(namesKey).toString()))) {
        view.names = *names;
    }
    if (const CapoNames* capoNames =
            lookup(capoNamesDict, text(settings.value(capoNamesKey).toString()))) {
        view.capoNames = *capoNames;
    }
    model_.setChartView(view);

    ui->menuView->addSeparator();
    QMenu* menu = ui->menuView->addMenu("Chord &Names");
    menu->setObjectName("menuChordNames");
    auto* names = new QActionGroup(menu);
    for (const music::NameStyleEntry& entry : music::nameStyles()) {
        QAction* action = menu->addAction(qt(std::string(entry.label)));
        action->setObjectName(qt("actionNames_" + std::string(entry.id)));
        action->setCheckable(true);
        action->setChecked(entry.style == view.names);
        names->addAction(action);
        connect(action, &QAction::triggered, this, [this, chosen = entry.style] {
            chooseChordNames(chosen, model_.chartView().capoNames);
        });
    }
    menu->addSeparator();
    auto* capo = new QActionGroup(menu);
    for (const auto& [value, label] : capoNamesLabels) {
        QAction* action = menu->addAction(label);
        action->setObjectName("actionCapoNames_" + capoNamesId(value));
        action->setCheckable(true);
        action->setChecked(value == view.capoNames);
        capo->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, chosen = value] { chooseChordNames(model_.chartView().names, chosen); });
    }
    connect(&model_, &EditingModel::changed, this, &DocumentWindow::sayChordNameNotes);
}

void DocumentWindow::chooseChordNames(music::NameStyle names, CapoNames capoNames) {
    QSettings& settings = gui::settings();
    settings.setValue(namesKey, qt(std::string(music::nameStyleEntry(names).id)));
    settings.setValue(capoNamesKey, capoNamesId(capoNames));
    model_.setChartView({names, capoNames});
}

void DocumentWindow::sayChordNameNotes() {
    QStringList lines;
    for (const std::string& note : chordNameNotes(model_.document(), model_.chartView()).notes) {
        lines.append(qt(note));
    }
    // Said when it changes, not at every keystroke.
    const QString notes = lines.join(" ");
    if (notes != chordNameNotes_) {
        chordNameNotes_ = notes;
        if (!notes.isEmpty()) {
            statusBar()->showMessage(notes, 10000);
        }
    }
}

}  // namespace quillbar

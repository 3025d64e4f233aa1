#pragma once

// View ▸ Chord Names: how the chart shows chord names (as written, jazz symbols, numbers...) and,
// with a capo, which names. The choice is kept in the settings and is a way of viewing the song:
// no step of the history and no unsaved change. What the names needed to know (a key they were
// numbered in, a capo they are shapes behind) is said on the status bar when it changes.

#include <QMenu>

#include "chart/style.h"
#include "editor/room.h"

namespace quillbar {

class ChordNamesMenu : public Room {
    Q_OBJECT
  public:
    // Adds the submenu to `view` and gives the model the names the last session chose.
    ChordNamesMenu(QMenu* view, EditingModel& model, QStatusBar& status, QObject* parent = nullptr);

  private:
    void choose(music::NameStyle names, CapoNames capoNames);
    void sayNotes();

    QString notes_;  // what was said last
};

}  // namespace quillbar

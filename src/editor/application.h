#pragma once

// What the whole editor process shares: the resource directory, the settings store and the
// fonts, set up once at start-up.

#include <QSettings>
#include <QString>

namespace quillbar::gui {

// The directory holding ui/ and fonts/: the program's own folder.
QString scriptDir();

// The user's settings store; the application's identity must be set first.
QSettings& settings();

// Start-up before the application object exists: high-DPI scaling, the settings identity, the
// chart fonts. Throws Error when a resource is missing.
void prepareApplication();

}  // namespace quillbar::gui

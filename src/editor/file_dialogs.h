#pragma once

// What the file actions share: the folders the dialogs start in, kept in the settings, and the
// dialogs' filters, which come from the format table.

#include <QString>
#include <QStringList>

#include "common/report.h"
#include "formats/formats.h"

namespace quillbar::file_dialogs {

// The folder kept under the settings key (workingPath, lastExportPath), or the home folder.
QString folder(const QString& key);
// Keeps the folder of `path` under the settings key.
void rememberFolder(const QString& key, const QString& path);

// The format's dialog filter, such as "PDF files (*.pdf)".
QString filterOf(const Format& format);
// Every readable format at once, then each on its own.
QString openFilter();

// One note a line, for a box's informative text.
QString noteLines(const Report& report);

}  // namespace quillbar::file_dialogs

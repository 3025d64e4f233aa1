#pragma once

// Printing a rendered chart: each page of its PDF is rasterised at the printer's resolution and
// drawn full-page, so what comes out of the printer is what the preview shows.

#include <QByteArray>
#include <QPrinter>

namespace quillbar {

// Prints every page of a rendered chart on `printer`, one printed page a chart page, with the
// chart's page size and no margins, each page rasterised at the printer's resolution. Throws
// Error (common/error.h) when the PDF cannot be read or a page cannot be drawn or the printer
// cannot start; prints nothing for a chart it cannot open.
void printChart(const QByteArray& pdf, QPrinter& printer);

}  // namespace quillbar

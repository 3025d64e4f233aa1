// Writes what a chart draws as plain lines, in page coordinates, for bare_render: the drawing a
// whole-process render of the same document has to do, without reading, laying out or checking.
//
//   chart_ops INPUT.qbml OPS.txt
//
// Lines: "F file size", "G gray" (fill), "T x y text", "C x y text" (centred), "L x1 y1 x2 y2",
// "R x y w h stroke fill", "O x y r stroke fill", "X stroke fill n x1 y1 x2 y2 ... m x y r ..."
// (a figure of n segments and m circles), "q", "Q", "P" (next page), first "S width height".

#include <cstdio>
#include <fstream>
#include <iostream>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "document/document.h"
#include "formats/formats.h"
#include "layout/font_registry.h"
#include "layout/recording_canvas.h"

int main(int argc, char** argv) {
    using namespace quillbar;
    if (argc != 3) {
        std::cerr << "Usage: chart_ops INPUT.qbml OPS.txt\n";
        return 2;
    }
    try {
        registerChartFonts(resourceDirectory());
        Document document;
        document = readDocument(argv[1]).document;
        const Renderer renderer(document, Style{});
        layout::RecordingCanvas recording;
        renderer.draw(recording);
        const layout::PageTemplate page = pageTemplate(Style{});
        std::ofstream out(argv[2]);
        out.precision(17);
        out << "S " << page.pageWidth << ' ' << page.pageHeight << '\n';
        using Kind = layout::DrawOp::Kind;
        for (const layout::DrawOp& op : recording.ops()) {
            const double x = op.originX, y = op.originY;
            switch (op.kind) {
                case Kind::SetFont:
                    out << "F " << layout::FontRegistry::instance().get(op.text).file().string()
                        << ' ' << op.a << '\n';
                    break;
                case Kind::String:
                case Kind::CentredString:
                    out << (op.kind == Kind::String ? "T " : "C ") << x + op.a << ' ' << y + op.b
                        << ' ' << op.text << '\n';
                    break;
                case Kind::Line:
                    out << "L " << x + op.a << ' ' << y + op.b << ' ' << x + op.c << ' ' << y + op.d
                        << '\n';
                    break;
                case Kind::Rect:
                    out << "R " << x + op.a << ' ' << y + op.b << ' ' << op.c << ' ' << op.d << ' '
                        << op.stroke << ' ' << op.fill << '\n';
                    break;
                case Kind::Circle:
                    out << "O " << x + op.a << ' ' << y + op.b << ' ' << op.c << ' ' << op.stroke
                        << ' ' << op.fill << '\n';
                    break;
                case Kind::Figure:
                    out << "X " << op.stroke << ' ' << op.fill << ' ' << op.figure->segments.size();
                    for (const layout::Figure::Segment& s : op.figure->segments) {
                        out << ' ' << x + s.x1 << ' ' << y + s.y1 << ' ' << x + s.x2 << ' '
                            << y + s.y2;
                    }
                    out << ' ' << op.figure->circles.size();
                    for (const layout::Figure::Round& r : op.figure->circles) {
                        out << ' ' << x + r.x << ' ' << y + r.y << ' ' << r.radius;
                    }
                    out << '\n';
                    break;
                case Kind::FillColor:
                    out << "G " << (op.color == layout::Color::White ? 1 : 0) << '\n';
                    break;
                case Kind::Save:
                    out << "q\n";
                    break;
                case Kind::Restore:
                    out << "Q\n";
                    break;
                case Kind::Translate:
                    break;  // coordinates above are already on the page
                case Kind::ShowPage:
                    out << "P\n";
                    break;
            }
        }
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

// The bare cost of a chart as a whole process: start, read the drawing that chart_ops wrote, draw
// it with cairo onto a PDF file and exit. No document, no layout, no checks; fonts opened straight
// from their files with FreeType, text drawn with cairo's own character-to-glyph mapping.
//
//   bare_render OPS.txt OUTPUT.pdf

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Usage: bare_render OPS.txt OUTPUT.pdf\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::string line;
    double width = 0, height = 0;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "S %lf %lf", &width, &height) != 2) {
        std::cerr << "Not an ops file\n";
        return 1;
    }
    FT_Library library;
    FT_Init_FreeType(&library);
    std::map<std::string, cairo_font_face_t*> faces;
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, height);
    cairo_set_line_width(cr, 1.0);
    double gray = 0;
    std::vector<double> grays;
    auto paint = [&](bool stroke, bool fill) {
        if (fill) {
            cairo_set_source_rgb(cr, gray, gray, gray);
            cairo_fill_preserve(cr);
        }
        if (stroke) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        const char kind = line[0];
        const char* rest = line.c_str() + std::min<std::size_t>(2, line.size());
        double a, b, c, d;
        int stroke, fill, used = 0;
        switch (kind) {
            case 'F': {
                const std::string text(rest);
                const std::size_t space = text.rfind(' ');
                const std::string file = text.substr(0, space);
                auto [it, added] = faces.try_emplace(file, nullptr);
                if (added) {
                    FT_Face face;
                    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
                        std::cerr << "Cannot open " << file << '\n';
                        return 1;
                    }
                    it->second = cairo_ft_font_face_create_for_ft_face(face, 0);
                }
                cairo_set_font_face(cr, it->second);
                cairo_set_font_size(cr, std::stod(text.substr(space + 1)));
                break;
            }
            case 'G':
                gray = std::atof(rest);
                break;
            case 'T':
            case 'C':
                std::sscanf(rest, "%lf %lf %n", &a, &b, &used);
                if (kind == 'C') {
                    cairo_text_extents_t extents;
                    cairo_text_extents(cr, rest + used, &extents);
                    a -= extents.x_advance / 2;
                }
                cairo_set_source_rgb(cr, gray, gray, gray);
                cairo_move_to(cr, a, -b);
                cairo_show_text(cr, rest + used);
                break;
            case 'L':
                std::sscanf(rest, "%lf %lf %lf %lf", &a, &b, &c, &d);
                cairo_move_to(cr, a, -b);
                cairo_line_to(cr, c, -d);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                break;
            case 'R':
                std::sscanf(rest, "%lf %lf %lf %lf %d %d", &a, &b, &c, &d, &stroke, &fill);
                cairo_rectangle(cr, a, -b - d, c, d);
                paint(stroke, fill);
                break;
            case 'O':
                std::sscanf(rest, "%lf %lf %lf %d %d", &a, &b, &c, &stroke, &fill);
                cairo_new_sub_path(cr);
                cairo_arc(cr, a, -b, c, 0, 2 * M_PI);
                paint(stroke, fill);
                break;
            case 'X': {
                // Circles, filled; then segments, and everything stroked.
                std::istringstream figure(rest);
                std::size_t segments = 0, circles = 0;
                figure >> stroke >> fill >> segments;
                std::vector<double> points(segments * 4);
                for (double& point : points) {
                    figure >> point;
                }
                figure >> circles;
                for (std::size_t i = 0; i < circles; ++i) {
                    figure >> a >> b >> c;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, a, -b, c, 0, 2 * M_PI);
                }
                if (fill && circles > 0) {
                    cairo_set_source_rgb(cr, gray, gray, gray);
                    cairo_fill_preserve(cr);
                }
                if (stroke) {
                    for (std::size_t i = 0; i < segments; ++i) {
                        cairo_move_to(cr, points[4 * i], -points[4 * i + 1]);
                        cairo_line_to(cr, points[4 * i + 2], -points[4 * i + 3]);
                    }
                    cairo_set_source_rgb(cr, 0, 0, 0);
                    cairo_stroke_preserve(cr);
                }
                cairo_new_path(cr);
                break;
            }
            case 'q':
                cairo_save(cr);
                grays.push_back(gray);
                break;
            case 'Q':
                cairo_restore(cr);
                if (!grays.empty()) {
                    gray = grays.back();
                    grays.pop_back();
                }
                break;
            case 'P':
                cairo_show_page(cr);
                break;
        }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    for (auto& [file, face] : faces) {
        cairo_font_face_destroy(face);
    }
    return ok ? 0 : 1;
}

#include "chart/export.h"

#include "chart/renderer.h"
#include "common/error.h"
#include "formats/file_io.h"
#include "layout/canvas.h"
#include "layout/page_counter.h"
#include "layout/pictures.h"

namespace quillbar {

namespace {

// How the layout library draws each rendering format the chart is exported in.
struct Drawn {
    std::string_view id;
    layout::ChartFormat format;
};
constexpr Drawn drawn[] = {
    {"pdf", layout::ChartFormat::Pdf},
    {"png", layout::ChartFormat::Png},
    {"svg", layout::ChartFormat::Svg},
};

const Drawn* drawnAs(const Format& format) {
    for (const Drawn& entry : drawn) {
        if (entry.id == format.id) {
            return &entry;
        }
    }
    return nullptr;
}

std::string pages(int count) {
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

}  // namespace

const Format& chartFormatOf(const std::filesystem::path& output) {
    const Format* format = formatOf(output);
    return format != nullptr && drawnAs(*format) != nullptr ? *format : *formatNamed("pdf");
}

std::vector<const Format*> chartFormats() {
    std::vector<const Format*> result;
    for (const Format& format : formats()) {
        if (drawnAs(format) != nullptr) {
            result.push_back(&format);
        }
    }
    return result;
}

std::vector<ExportFile> exportChart(const Document& document, const Style& style,
                                    const ChartView& view, const Format& format,
                                    const std::filesystem::path& output,
                                    const ExportOptions& options) {
    const Drawn* how = drawnAs(format);
    if (how == nullptr) {
        throw Error("A chart is not drawn as " + std::string(format.label) + ".");
    }
    const Renderer renderer(document, style, view);
    if (how->format == layout::ChartFormat::Pdf) {
        return {{output, renderer.stream()}};
    }
    const layout::PageTemplate page = pageTemplate(style);
    layout::PictureOptions pictureOptions;
    pictureOptions.dpi = options.dpi;
    pictureOptions.onlyPage = options.onlyPage;
    pictureOptions.title = document.title;
    if (options.progress) {
        layout::PageCounter counter;
        renderer.draw(counter);
        pictureOptions.pageDone = [&options, total = counter.pages()](int done) {
            options.progress(done, total);
        };
    }
    layout::Pictures pictures =
        layout::drawPictures(how->format, page.pageWidth, page.pageHeight, pictureOptions,
                             [&renderer](layout::Canvas& canvas) { renderer.draw(canvas); });
    if (options.onlyPage > 0) {
        if (pictures.files.empty()) {
            throw Error("The chart has " + pages(pictures.pageCount) + ", so there is no page " +
                        std::to_string(options.onlyPage) + ".");
        }
        return {{output, std::move(pictures.files.front())}};
    }
    std::vector<ExportFile> files;
    for (std::size_t i = 0; i < pictures.files.size(); ++i) {
        files.push_back(
            {layout::pagePicturePath(output, static_cast<int>(i) + 1, pictures.pageCount),
             std::move(pictures.files[i])});
    }
    return files;
}

void writeAllOrNothing(const std::vector<ExportFile>& files, const FileWriter& write) {
    std::vector<std::filesystem::path> made;
    try {
        for (const ExportFile& file : files) {
            std::error_code ignored;
            const bool existed = std::filesystem::exists(file.path, ignored);
            write(file.path, file.bytes);
            // A path the writer did not make a file at (standard output) is never removed.
            if (!existed && std::filesystem::is_regular_file(file.path, ignored)) {
                made.push_back(file.path);
            }
        }
    } catch (...) {
        for (const std::filesystem::path& path : made) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        throw;
    }
}

void writeAllOrNothing(const std::vector<ExportFile>& files) {
    writeAllOrNothing(files, [](const std::filesystem::path& path, std::string_view bytes) {
        writeFileAtomically(path, bytes);
    });
}

}  // namespace quillbar

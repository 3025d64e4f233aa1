#include "layout/pictures.h"

#include "common/error.h"
#include "layout/image_canvas.h"
#include "layout/svg_canvas.h"

namespace quillbar::layout {

std::filesystem::path pagePicturePath(const std::filesystem::path& output, int page,
                                      int pageCount) {
    if (pageCount <= 1) {
        return output;
    }
    std::filesystem::path path = output;
    path.replace_filename(output.stem().string() + "-" + std::to_string(page) +
                          output.extension().string());
    return path;
}

Pictures drawPictures(ChartFormat format, double pageWidth, double pageHeight,
                      const PictureOptions& options, const std::function<void(Canvas&)>& draw) {
    Pictures pictures;
    if (format == ChartFormat::Png) {
        ImageCanvas canvas(pageWidth, pageHeight, options.dpi, options.onlyPage);
        canvas.onPageDone(options.pageDone);
        draw(canvas);
        pictures.pageCount = canvas.pageCount();
        pictures.files = canvas.finish();
    } else if (format == ChartFormat::Svg) {
        SvgCanvas canvas(pageWidth, pageHeight, options.title, options.onlyPage);
        canvas.onPageDone(options.pageDone);
        draw(canvas);
        pictures.pageCount = canvas.pageCount();
        pictures.files = canvas.finish();
    } else {
        throw Error("A PDF is not drawn as pictures.");
    }
    return pictures;
}

}  // namespace quillbar::layout

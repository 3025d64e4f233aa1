// The preview's work for one A4 page: MuPDF rasterising at 4x, then converting and scaling the
// image as the preview does for a viewer 600 pixels wide.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "editor/mupdf_raster.h"

namespace {

using namespace quillbar;

const std::string& onePage() {
    static const std::string pdf = [] {
        Document doc;
        doc.loadXML(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples/twelve-bar-blues.qbml");
        doc.sectionList.resize(2);
        const Style style;
        return Renderer(doc, style).stream();
    }();
    return pdf;
}

void BM_MuPdfRaster4x(benchmark::State& state) {
    const std::string& pdf = onePage();
    for (auto _ : state) {
        std::vector<mupdf::Pixmap> pages;
        mupdf::renderPages(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), 4.0f,
                           pages);
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_MuPdfRaster4x)->Unit(benchmark::kMillisecond);

void BM_ConvertAndScale(benchmark::State& state) {
    const std::string& pdf = onePage();
    std::vector<mupdf::Pixmap> pages;
    mupdf::renderPages(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), 4.0f, pages);
    const mupdf::Samples page = mupdf::samples(pages.front());
    for (auto _ : state) {
        const QImage image(page.data, page.width, page.height, static_cast<int>(page.stride),
                           QImage::Format_RGB888);
        const QPixmap scaled = QPixmap::fromImage(image).scaled(
            QSize(555, 1600), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.cacheKey());
    }
}
BENCHMARK(BM_ConvertAndScale)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerChartFonts(resourceDirectory());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

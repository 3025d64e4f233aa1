#include "editor/printing.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/renderer.h"
#include "common/error.h"
#include "editor/mupdf_raster.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

QByteArray chartPdf(const Style& style, int sections) {
    std::vector<Section> list;
    for (int i = 0; i < sections; ++i) {
        list.emplace_back(std::vector<Block>(16, Block(4)), "Part " + std::to_string(i));
    }
    const Document doc({}, list, "Printed");
    const std::string pdf = Renderer(doc, style).stream();
    return QByteArray(pdf.data(), static_cast<int>(pdf.size()));
}

constexpr int printDpi = 150;

std::unique_ptr<QPrinter> pdfPrinter(const std::filesystem::path& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    printer->setResolution(printDpi);
    return printer;
}

// A page as the average grey of each cell of a coarse grid: what ink lies where, blind to the
// sub-pixel differences between a drawn page and a rasterised one. Both are drawn at the printing
// resolution, so that the printed page's image is not resampled.
std::vector<double> inkMap(const mupdf::PdfFile& file, int index) {
    constexpr int columns = 12;
    constexpr int rows = 16;
    const mupdf::PageSize size = file.pageSize(index);
    const int width = static_cast<int>(std::lround(size.width * printDpi / 72));
    const int height = static_cast<int>(std::lround(size.height * printDpi / 72));
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    file.render(index, width, height, rgb.data(), width * 3);
    std::vector<double> map(columns * rows, 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            map[(y * rows / height) * columns + x * columns / width] +=
                255 - (pixel[0] + pixel[1] + pixel[2]) / 3.0;
        }
    }
    for (double& value : map) {
        value *= static_cast<double>(columns * rows) / (static_cast<double>(width) * height);
    }
    return map;
}

double meanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(a[i] - b[i]);
    }
    return sum / static_cast<double>(a.size());
}

mupdf::PdfFile open(const std::string& bytes) {
    return mupdf::PdfFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Printing, EveryChartPageBecomesOnePrintedPageOfItsSize) {
    struct Case {
        const char* name;
        PageSize size;
        int sections;
    };
    const Case cases[] = {
        {"A4", {210 * mm, 297 * mm}, 6},  {"Letter", {612, 792}, 6},
        {"A5", {148 * mm, 210 * mm}, 3},  {"A4 landscape", {297 * mm, 210 * mm}, 4},
        {"no paper name", {400, 650}, 3},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = chartPdf(Style{.pageSize = c.size}, c.sections);
        const std::string chartBytes(pdf.constData(), static_cast<std::size_t>(pdf.size()));
        const test::PdfDocument chart = test::readPdf(chartBytes);
        ASSERT_GE(chart.pages.size(), 2u);
        ASSERT_LE(chart.pages.size(), 3u);

        const auto file = dir / (std::string(c.name) + ".pdf");
        {
            auto printer = pdfPrinter(file);
            printChart(pdf, *printer);
        }
        const std::string printedBytes = test::readText(file);
        const test::PdfDocument printed = test::readPdf(printedBytes);
        ASSERT_EQ(printed.pages.size(), chart.pages.size());
        for (const test::PdfPage& page : printed.pages) {
            EXPECT_NEAR(page.width, c.size.width, 1);
            EXPECT_NEAR(page.height, c.size.height, 1);
        }

        // The printed pages show the chart's pages, in order, over the whole sheet: ink where the
        // chart has ink. Pages that differ at all differ by more than 2 in this measure.
        const mupdf::PdfFile chartFile = open(chartBytes);
        const mupdf::PdfFile printedFile = open(printedBytes);
        for (int i = 0; i < static_cast<int>(chart.pages.size()); ++i) {
            const std::vector<double> expected = inkMap(chartFile, i);
            const std::vector<double> blank(expected.size(), 0.0);
            ASSERT_GT(meanDifference(expected, blank), 1);
            EXPECT_LT(meanDifference(inkMap(printedFile, i), expected), 0.5) << "page " << i + 1;
        }
    }
}

TEST(Printing, AChartThatCannotBeReadPrintsNothing) {
    test::TempDir dir;
    const QByteArray good = chartPdf(Style{}, 1);
    const QByteArray cases[] = {QByteArray(), QByteArray("not a pdf"), good.left(good.size() / 3)};
    for (const QByteArray& bad : cases) {
        const auto file = dir / "out.pdf";
        auto printer = pdfPrinter(file);
        EXPECT_THROW(printChart(bad, *printer), Error);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(Printing, APrinterThatCannotStartIsAnError) {
    test::TempDir dir;
    auto printer = pdfPrinter(dir / "no such folder" / "out.pdf");
    EXPECT_THROW(printChart(chartPdf(Style{}, 1), *printer), Error);
}

}  // namespace
}  // namespace quillbar

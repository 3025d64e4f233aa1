#include "chart/renderer.h"

#include "chart/chord_boxes.h"
#include "chart/chord_progression.h"
#include "chart/guitar_chart.h"
#include "chart/piano_chart.h"
#include "chart/shown_chords.h"
#include "common/error.h"
#include "common/quote.h"
#include "common/version.h"
#include "formats/file_io.h"
#include "layout/paragraph.h"
#include "layout/pdf_canvas.h"

namespace quillbar {

namespace {

bool given(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

std::string sectionHeading(const Section& section, int songBeats) {
    const std::string name = section.name.value_or("");
    if (!section.timeSignature || *section.timeSignature == songBeats) {
        return name;
    }
    const std::string metre = std::to_string(*section.timeSignature) + "/4";
    return name.empty() ? metre : name + " (" + metre + ")";
}

bool instChartCheck(const std::vector<ChordPtr>& cL, Instrument inst) {
    for (const ChordPtr& chord : cL) {
        if (chord->voicings.contains(inst)) {
            return true;
        }
    }
    return false;
}

Tempo::Tempo(std::string tempo, const layout::ParagraphStyle& paraStyle,
             std::optional<music::Key> key, std::optional<int> capo)
    : tempo(tempo),
      fontSize(paraStyle.fontSize),
      fontName(paraStyle.fontName),
      leading(paraStyle.leading) {
    const auto append = [this](const std::string& part) {
        text += (text.empty() ? "" : "   ") + part;
    };
    if (!tempo.empty()) {
        append("\u2669 = " + tempo + " bpm");
    }
    if (key) {
        append("Key: " + music::keyName(*key));
    }
    if (capo) {
        append("Capo " + std::to_string(*capo));
    }
}

layout::Size Tempo::wrap(double availWidth, double) {
    width = availWidth;
    height = leading;
    return {width, height};
}

void Tempo::draw(layout::Canvas& canvas) {
    canvas.setFont(fontName, fontSize);
    canvas.drawString(0, 0.25 * leading, text);
}

layout::PageTemplate pageTemplate(const Style& style) {
    const PageSize page = style.pageSize;
    layout::PageTemplate result;
    result.pageWidth = page.width;
    result.pageHeight = page.height;
    result.frame = {style.leftMargin * mm, style.bottomMargin * mm,
                    page.width - style.leftMargin * mm - style.rightMargin * mm,
                    page.height - style.topMargin * mm - style.bottomMargin * mm};
    return result;
}

layout::ItemList Renderer::items() const {
    using layout::Paragraph;
    using layout::Spacer;
    const StyleSheet sheet = getStyleSheet(style);
    const auto paragraphStyle = [&sheet](const char* name) -> const layout::ParagraphStyle& {
        return sheet.find(name)->second;
    };
    const Document& doc = document;
    layout::ItemList items;

    const bool title = !doc.title.empty();
    if (title) {
        items.push_back(std::make_unique<Paragraph>(doc.title, paragraphStyle("Title")));
    }
    if (given(doc.subtitle)) {
        items.push_back(std::make_unique<Paragraph>(*doc.subtitle, paragraphStyle("Subtitle")));
    }
    if (given(doc.composer) || given(doc.arranger)) {
        items.push_back(std::make_unique<Spacer>(2 * mm));
    }
    if (given(doc.composer)) {
        items.push_back(
            std::make_unique<Paragraph>("Composer: " + *doc.composer, paragraphStyle("Credits")));
    }
    if (given(doc.arranger)) {
        items.push_back(
            std::make_unique<Paragraph>("Arranger: " + *doc.arranger, paragraphStyle("Credits")));
    }
    const bool tempoLine = given(doc.tempo) || doc.key || doc.capo;
    if (tempoLine) {
        items.push_back(std::make_unique<Tempo>(given(doc.tempo) ? *doc.tempo : std::string(),
                                                paragraphStyle("Tempo"), doc.key, doc.capo));
    }
    if (title || given(doc.subtitle) || given(doc.composer) || given(doc.arranger) || tempoLine) {
        items.push_back(std::make_unique<Spacer>(style.separatorSize));
    }

    // The charts draw the names as shown; what cannot be drawn is said of the chords as written.
    const ShownChords shown(doc, view);
    if (instChartCheck(doc.chordList, Instrument::Guitar)) {
        GuitarChart::checkVoicings(doc.chordList);
        const std::string heading = doc.capo
                                        ? "Guitar chord voicings, capo " + std::to_string(*doc.capo)
                                        : "Guitar chord voicings";
        items.push_back(std::make_unique<Paragraph>(heading, paragraphStyle("Heading")));
        if (style.guitarChart == GuitarChartStyle::Lines) {
            items.push_back(
                std::make_unique<GuitarChart>(style, shown.guitar(), shown.guitarSounding()));
        } else {
            items.push_back(
                std::make_unique<ChordBoxes>(style, shown.guitar(), shown.guitarSounding()));
        }
    }
    if (instChartCheck(doc.chordList, Instrument::Piano)) {
        PianoChart(style, doc.chordList).checkVoicings();
        items.push_back(
            std::make_unique<Paragraph>("Piano chord voicings", paragraphStyle("Heading")));
        items.push_back(std::make_unique<PianoChart>(style, shown.piano()));
    }
    for (std::size_t place = 0; place < doc.sectionList.size(); ++place) {
        const Section& section = doc.sectionList[place];
        const std::string name = section.name.value_or("");
        const int beats = section.timeSignature.value_or(doc.timeSignature);
        items.push_back(std::make_unique<Paragraph>(sectionHeading(section, doc.timeSignature),
                                                    paragraphStyle("Heading")));
        if (section.blockList.empty()) {
            continue;
        }
        // Checked before anything is laid out, so that the message names the section.
        // Messages name the section by the start of its name: a long one would swamp them.
        const std::string quoted = excerpt(name);
        ChordProgression::checkDrawable(section.blockList, beats, "Section " + quoted);
        // The page settings are checked against the song's bars; a section's own may be wider.
        if (beats != doc.timeSignature &&
            !beatWidthOutOfRange(style, beats, style.unitWidth).empty()) {
            throw Error("Section " + quoted + " is in bars of " + std::to_string(beats) +
                        " beats: two of them do not fit across the page: make the beat width or "
                        "the margins smaller.");
        }
        std::vector<Block> blocks = section.blockList;
        auto starts = std::make_shared<std::vector<double>>();
        double beat = 0;
        for (Block& block : blocks) {
            block.chord = shown.gridChord(block.chord);
            starts->push_back(beat);
            beat += block.length;
        }
        items.push_back(std::make_unique<ChordProgression>(
            style, std::move(blocks), beats, "The chord progression of section " + quoted,
            EndingCut{}, BlockOrigin{place, std::move(starts), 0}));
    }
    return items;
}

void Renderer::draw(layout::Canvas& canvas, BlockMap* blocks) const {
    if (blocks) {
        blocks->clear();
        PlacingCanvas placing(canvas, *blocks);
        layout::buildDocument(items(), pageTemplate(style), placing);
    } else {
        layout::buildDocument(items(), pageTemplate(style), canvas);
    }
}

namespace {

// The PDF canvas of a render that may be given up.
class StoppablePdf : public layout::PdfCanvas {
  public:
    StoppablePdf(const layout::PageTemplate& page, const std::string& title,
                 const std::atomic<bool>* stop)
        : PdfCanvas(page.pageWidth, page.pageHeight, {title, std::string(appName) + " " + version}),
          stop_(stop) {}
    bool wantsMore() const override {
        return stop_ == nullptr || !stop_->load(std::memory_order_relaxed);
    }

  private:
    const std::atomic<bool>* stop_;
};

}  // namespace

void Renderer::savePDF(std::string& stream, BlockMap* blocks) const {
    StoppablePdf canvas(pageTemplate(style), document.title, nullptr);
    draw(canvas, blocks);
    stream = canvas.finish();
}

bool Renderer::savePDF(std::string& stream, const std::atomic<bool>& stop) const {
    StoppablePdf canvas(pageTemplate(style), document.title, &stop);
    draw(canvas);
    if (!canvas.wantsMore()) {
        return false;
    }
    stream = canvas.finish();
    return true;
}

void Renderer::savePDF(const std::filesystem::path& pathToPDF) const {
    std::string pdf;
    savePDF(pdf);
    writeFileAtomically(pathToPDF, pdf);
}

std::string Renderer::stream() const {
    std::string pdf;
    savePDF(pdf);
    return pdf;
}

}  // namespace quillbar

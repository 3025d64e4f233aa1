#include "formats/xml_format.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "formats/file_io.h"
#include "formats/reading.h"

namespace quillbar {

namespace {

// ---- Reading ----------------------------------------------------------------------------------

xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// For the length of a parse, libxml2 loads nothing outside the file itself: no external DTD,
// entity or XInclude. The loader is the process's; whatever was there before is put back.
class NoExternalEntities {
  public:
    NoExternalEntities() : previous_(xmlGetExternalEntityLoader()) {
        xmlSetExternalEntityLoader(refuseExternalEntity);
    }
    ~NoExternalEntities() { xmlSetExternalEntityLoader(previous_); }
    NoExternalEntities(const NoExternalEntities&) = delete;
    NoExternalEntities& operator=(const NoExternalEntities&) = delete;

  private:
    xmlExternalEntityLoader previous_;
};

// libxml2's messages name its own internals and options, may span lines and dump bytes; the
// user is told the fault in our words, on one line, with the line libxml2 found it on.
std::string describe(const xmlError& error) {
    const auto str = [](const char* text) { return excerpt(text != nullptr ? text : ""); };
    const std::string message = error.message != nullptr ? error.message : "";
    switch (error.code) {
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_INVALID_ENCODING:
            if (message.find("UTF-8") != std::string::npos || error.code != XML_ERR_INVALID_CHAR) {
                return "The text is not UTF-8, and the file declares no other encoding.";
            }
            return "The file holds a character that XML does not allow.";
        case XML_ERR_UNKNOWN_ENCODING:
        case XML_ERR_UNSUPPORTED_ENCODING:
            return "The file declares the encoding " + str(error.str1) + ", which cannot be read.";
        case XML_ERR_ENTITY_LOOP:
            // Said for any entity that expands too far, whether or not it refers to itself.
            return "The file's entities expand too far: entity references nest too deeply or in a "
                   "loop.";
        case XML_ERR_UNDECLARED_ENTITY:
            return "The entity &" + str(error.str1) + "; is not declared.";
        case XML_ERR_DOCUMENT_EMPTY:
            return "The file holds no XML element.";
        case XML_ERR_DOCUMENT_END:
            return "There is more after the end of the document's root element.";
        case XML_ERR_TAG_NAME_MISMATCH:
            return "The element <" + str(error.str1) + "> opened on line " +
                   std::to_string(error.int1) + " is closed by </" + str(error.str2) + ">.";
        case XML_ERR_TAG_NOT_FINISHED:
            return "The element <" + str(error.str1) + "> opened on line " +
                   std::to_string(error.int1) + " is never closed.";
        case XML_ERR_GT_REQUIRED:
            return "The start tag of <" + str(error.str1) + "> is not finished.";
        case XML_ERR_ATTRIBUTE_REDEFINED:
            return "The attribute " + str(error.str1) + " is given twice.";
        default:
            break;
    }
    if (message.find("Excessive depth") != std::string::npos) {
        return "The elements nest deeper than " + std::to_string(error.int1) + " levels.";
    }
    // Anything else in libxml2's words, cut to one line.
    std::string_view text = message;
    text = trim(text.substr(0, text.find('\n')));
    return text.empty() ? std::string("The file is not well-formed XML.")
                        : "Not well-formed XML: " + excerpt(text, 80) + ".";
}

struct ParseErrors {
    std::string sourceName;
    std::string first;
};

void collectError(void* userData, xmlErrorPtr error) {
    auto* errors = static_cast<ParseErrors*>(userData);
    if (error == nullptr || error->level < XML_ERR_ERROR || !errors->first.empty()) {
        return;
    }
    errors->first = reading::place(errors->sourceName, error->line) + describe(*error);
}

// libxml2 keeps an element's line in 16 bits; past line 65535 it has only a guess. The start of
// each element stores the true line in the node's spare pointer, which this reader does not use
// otherwise (it is for schema validation).
void startElementKeepingLine(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                             int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->node != nullptr && ctxt->input != nullptr && ctxt->node->psvi == nullptr &&
        ctxt->input->line >= 65535) {
        ctxt->node->psvi = reinterpret_cast<void*>(static_cast<std::intptr_t>(ctxt->input->line));
    }
}

long lineOf(xmlNodePtr node) {
    if (node->type == XML_ELEMENT_NODE && node->psvi != nullptr) {
        return static_cast<long>(reinterpret_cast<std::intptr_t>(node->psvi));
    }
    return xmlGetLineNo(node);
}

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct DocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

std::string_view nameOf(xmlNodePtr node) {
    return reinterpret_cast<const char*>(node->name);
}

bool isElement(xmlNodePtr node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && nameOf(node) == name;
}

xmlNodePtr firstChild(xmlNodePtr parent, std::string_view name) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (isElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// The document's elements into a Document. Every failure is told with the line of the element
// being read when it happened.
class DocumentReader {
  public:
    Document read(xmlNodePtr root) {
        Document document;
        std::size_t chordPosition = 0;
        for (xmlNodePtr chords = root->children; chords != nullptr; chords = chords->next) {
            if (!isElement(chords, "chords")) {
                continue;
            }
            for (xmlNodePtr chord = chords->children; chord != nullptr; chord = chord->next) {
                if (isElement(chord, "chord")) {
                    document.chordList.push_back(readChord(chord, ++chordPosition));
                }
            }
        }
        const ChordIndex index(document.chordList);

        std::size_t position = 0;
        for (xmlNodePtr element = root->children; element != nullptr; element = element->next) {
            if (!isElement(element, "section")) {
                continue;
            }
            ++position;
            at_ = element;
            std::string name =
                attribute(element, "name").value_or("Section " + std::to_string(position));
            std::optional<int> sectionBeats;
            if (const std::optional<std::string> beats = attribute(element, "timesignature")) {
                sectionBeats = reading::timeSignature(*beats);
                if (!sectionBeats) {
                    throw Error("The time signature \"" + excerpt(*beats) + "\" of section " +
                                excerpt(name) + " is not a whole number.");
                }
            }
            std::vector<Block> blocks;
            for (xmlNodePtr block = element->children; block != nullptr; block = block->next) {
                if (isElement(block, "block")) {
                    blocks.push_back(readBlock(block, index, name));
                }
            }
            document.sectionList.emplace_back(std::move(blocks), std::move(name));
            document.sectionList.back().timeSignature = sectionBeats;
        }

        document.title = optionalText(root, "title").value_or(std::string());
        document.subtitle = optionalText(root, "subtitle");
        document.composer = optionalText(root, "composer");
        document.arranger = optionalText(root, "arranger");
        if (xmlNodePtr element = firstChild(root, "timesignature")) {
            const std::string text = elementText(element);
            const std::optional<int> value = reading::timeSignature(text);
            if (!value) {
                throw Error("The time signature \"" + excerpt(text) + "\" is not a whole number.");
            }
            document.timeSignature = *value;
        }
        document.tempo = optionalText(root, "tempo");
        if (const std::optional<std::string> key = optionalText(root, "key")) {
            document.key = reading::songKey(*key);
        }
        if (const std::optional<std::string> fret = optionalText(root, "capo")) {
            document.capo = reading::capo(*fret);
        }
        return document;
    }

    // The line of the element being read when reading stopped; 0 when unknown.
    long line() const { return at_ != nullptr ? lineOf(at_) : 0; }

  private:
    // The text held by an element, or by an attribute of it. Entities other than XML's
    // predefined ones are never expanded, so a reference to one cannot stand for text here.
    std::string textOf(xmlNodePtr owner, xmlNodePtr first) {
        at_ = owner;
        std::string text;
        for (xmlNodePtr child = first; child != nullptr; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                text += reinterpret_cast<const char*>(child->content);
            } else if (child->type == XML_ENTITY_REF_NODE) {
                throw Error("The entity &" + excerpt(nameOf(child)) + "; is not supported.");
            }
        }
        return text;
    }

    std::string elementText(xmlNodePtr element) { return textOf(element, element->children); }

    std::optional<std::string> attribute(xmlNodePtr element, const char* name) {
        for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
            if (std::string_view(reinterpret_cast<const char*>(attr->name)) == name &&
                attr->ns == nullptr) {
                return textOf(element, attr->children);
            }
        }
        return std::nullopt;
    }

    // Missing or empty gives absent.
    std::optional<std::string> optionalText(xmlNodePtr root, std::string_view name) {
        if (xmlNodePtr element = firstChild(root, name)) {
            std::string text = elementText(element);
            if (!text.empty()) {
                return text;
            }
        }
        return std::nullopt;
    }

    ChordPtr readChord(xmlNodePtr element, std::size_t position) {
        at_ = element;
        xmlNodePtr nameElement = firstChild(element, "name");
        if (nameElement == nullptr) {
            throw Error("Chord " + std::to_string(position) + " has no name element.");
        }
        auto chord = std::make_shared<Chord>(parseName(elementText(nameElement)));
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (!isElement(child, "voicing")) {
                continue;
            }
            at_ = child;
            std::optional<std::string> instrument = attribute(child, "instrument");
            if (!instrument) {
                throw Error("A voicing of chord " + excerpt(chord->name) +
                            " has no instrument attribute.");
            }
            const std::string fingering = elementText(child);
            chord->voicings.set(*instrument, parseFingering(fingering, *instrument));
        }
        return chord;
    }

    Block readBlock(xmlNodePtr element, const ChordIndex& chords, const std::string& sectionName) {
        at_ = element;
        ChordPtr chord;
        if (xmlNodePtr chordElement = firstChild(element, "chord")) {
            // An empty element names the chord with the empty name, which the writer writes so.
            chord = chords.named(parseName(elementText(chordElement)));
        }
        std::optional<std::string> notes;
        if (xmlNodePtr notesElement = firstChild(element, "notes")) {
            std::string text = elementText(notesElement);
            if (!text.empty()) {
                notes = std::move(text);
            }
        }
        xmlNodePtr lengthElement = firstChild(element, "length");
        if (lengthElement == nullptr) {
            at_ = element;
            throw Error("A block of section " + excerpt(sectionName) + " has no length.");
        }
        const std::string lengthText = elementText(lengthElement);
        const std::optional<double> length = parseFiniteNumber(lengthText);
        if (!length) {
            throw Error("The length \"" + excerpt(lengthText) + "\" of a block of section " +
                        excerpt(sectionName) + " is not a finite number.");
        }
        reading::checkBlockLength(*length, sectionName);
        Block block(*length, std::move(chord), std::move(notes));
        if (xmlNodePtr marksElement = firstChild(element, "marks")) {
            block.marks = readMarks(marksElement);
        }
        return block;
    }

    // The form's marks of a block, each an attribute written only when set.
    music::Marks readMarks(xmlNodePtr element) {
        music::Marks marks;
        const auto flag = [&](const char* name) {
            const std::optional<std::string> value = attribute(element, name);
            if (value && *value != "yes") {
                throw Error("The mark " + std::string(name) + "=\"" + excerpt(*value) +
                            "\" is not understood: it is written " + name + "=\"yes\".");
            }
            return value.has_value();
        };
        marks.repeatStart = flag("repeatstart");
        if (const std::optional<std::string> ending = attribute(element, "ending")) {
            marks.ending = music::parseEnding(*ending);
        }
        marks.segno = flag("segno");
        marks.coda = flag("coda");
        if (const std::optional<std::string> times = attribute(element, "repeatend")) {
            const std::optional<double> value = parseFiniteNumber(*times);
            // The range first: a number outside int has no int to compare with.
            if (!value || *value < 2 || *value > music::maxRepeatTimes ||
                *value != std::floor(*value)) {
                throw Error("A repeat is played 2 to " + std::to_string(music::maxRepeatTimes) +
                            " times, not \"" + excerpt(*times) + "\".");
            }
            marks.repeatEnd = static_cast<int>(*value);
        }
        marks.toCoda = flag("tocoda");
        marks.fine = flag("fine");
        if (const std::optional<std::string> jump = attribute(element, "jump")) {
            const std::optional<music::Jump> named = music::jumpNamed(*jump);
            if (!named) {
                throw Error("The jump \"" + excerpt(*jump) +
                            "\" is none of D.S., D.S. al Coda, D.S. al Fine, D.C., D.C. al Coda "
                            "and D.C. al Fine.");
            }
            if (++jumps_ > music::maxJumps) {
                throw Error("A song has at most " + std::to_string(music::maxJumps) + " jumps.");
            }
            marks.jump = *named;
        }
        at_ = element;
        return marks;
    }

    xmlNodePtr at_ = nullptr;
    int jumps_ = 0;
};

// ---- Writing ----------------------------------------------------------------------------------

// XML 1.0 holds these code points, and no others, even as character references.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class XmlWriter {
  public:
    std::string take() { return std::move(out_); }

    void open(std::string_view name) {
        out_ += '<';
        out_ += name;
        out_ += '>';
    }
    void openWithAttribute(std::string_view name, std::string_view attr, std::string_view value,
                           bool empty) {
        openWithAttributes(name, {{attr, std::string(value)}}, empty);
    }
    void openWithAttributes(std::string_view name,
                            const std::vector<std::pair<std::string_view, std::string>>& attrs,
                            bool empty) {
        out_ += '<';
        out_ += name;
        for (const auto& [attr, value] : attrs) {
            out_ += ' ';
            out_ += attr;
            out_ += "=\"";
            escape(value, true);
            out_ += '"';
        }
        out_ += empty ? " />" : ">";
    }
    void close(std::string_view name) {
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    // An element holding only text; written as an empty-element tag when the text is empty.
    void element(std::string_view name, std::string_view text) {
        if (text.empty()) {
            out_ += '<';
            out_ += name;
            out_ += " />";
            return;
        }
        open(name);
        escape(text, false);
        close(name);
    }
    void elementWithAttribute(std::string_view name, std::string_view attr, std::string_view value,
                              std::string_view text) {
        openWithAttribute(name, attr, value, text.empty());
        if (!text.empty()) {
            escape(text, false);
            close(name);
        }
    }

  private:
    // ASCII only: everything else is a decimal character reference. Line ends and tabs in
    // attributes, and carriage returns anywhere, are references too, so that XML's
    // normalisation of white space on reading gives back the same text.
    void escape(std::string_view text, bool inAttribute) {
        const std::optional<std::u32string> codePoints = decodeUtf8(text);
        if (!codePoints) {
            throw Error("The document holds text that is not valid UTF-8 and cannot be saved.");
        }
        for (char32_t c : *codePoints) {
            if (!isXmlChar(c)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                throw Error(std::string("The document holds the character ") + code +
                            ", which an XML file cannot store.");
            }
            switch (c) {
                case '&':
                    out_ += "&amp;";
                    break;
                case '<':
                    out_ += "&lt;";
                    break;
                case '>':
                    out_ += "&gt;";
                    break;
                case '"':
                    out_ += inAttribute ? "&quot;" : "\"";
                    break;
                case '\r':
                    out_ += "&#13;";
                    break;
                case '\n':
                case '\t':
                    if (inAttribute) {
                        out_ += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
                    } else {
                        out_ += static_cast<char>(c);
                    }
                    break;
                default:
                    if (c < 0x80) {
                        out_ += static_cast<char>(c);
                    } else {
                        out_ += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
                    }
            }
        }
    }

    std::string out_;
};

// The format stores a voicing as its items joined by commas, so an item may not hold one.
void checkVoicing(const Chord& chord, const std::string& instrument, const VoicingList& list) {
    for (const std::string& item : list) {
        if (item.find(',') != std::string::npos) {
            throw Error("The " + instrument + " voicing of chord " + excerpt(chord.name) +
                        " holds the mark \"" + excerpt(item) +
                        "\", and a mark with a comma cannot be saved. Please change it.");
        }
    }
    if (parseInstrument(instrument) == Instrument::Guitar && list.size() != 6) {
        throw Error("The guitar voicing of chord " + excerpt(chord.name) +
                    " does not have six marks.");
    }
}

// The marks of a block as the reader takes them; what it would refuse is not written.
std::vector<std::pair<std::string_view, std::string>> marksAttributes(const music::Marks& marks) {
    std::vector<std::pair<std::string_view, std::string>> attrs;
    const auto flag = [&attrs](std::string_view name, bool set) {
        if (set) {
            attrs.emplace_back(name, "yes");
        }
    };
    music::checkMarks(marks);
    flag("repeatstart", marks.repeatStart);
    if (!marks.ending.empty()) {
        attrs.emplace_back("ending", music::endingText(marks.ending));
    }
    flag("segno", marks.segno);
    flag("coda", marks.coda);
    if (marks.repeatEnd != 0) {
        attrs.emplace_back("repeatend", std::to_string(marks.repeatEnd));
    }
    flag("tocoda", marks.toCoda);
    flag("fine", marks.fine);
    if (marks.jump != music::Jump::None) {
        attrs.emplace_back("jump", std::string(music::jumpText(marks.jump)));
    }
    return attrs;
}

}  // namespace

Document parseXML(std::string_view bytes, const std::string& sourceName) {
    if (bytes.size() > maxDocumentBytes) {
        throw Error("Cannot read " + sourceName + ": the document is too large.");
    }
    initialiseLibxml();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        throw Error("Cannot read " + sourceName + ": out of memory.");
    }
    ctxt->sax->startElementNs = startElementKeepingLine;
    // Messages are collected, never printed; the handler is restored however the parse ends.
    ParseErrors errors{sourceName, {}};
    struct HandlerScope {
        explicit HandlerScope(ParseErrors* errors) {
            xmlSetStructuredErrorFunc(errors, collectError);
        }
        ~HandlerScope() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    } handlerScope(&errors);
    const NoExternalEntities noExternalEntities;
    // Without XML_PARSE_NOENT entities stay unexpanded; without DTDLOAD no DTD is read; without
    // HUGE libxml2 keeps its limits on nesting depth, text sizes and entity amplification.
    // BIG_LINES keeps line numbers past 65535 true.
    const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                          sourceName.c_str(), nullptr, options));
    if (!doc || !errors.first.empty() || !ctxt->wellFormed) {
        throw Error(!errors.first.empty()
                        ? errors.first
                        : reading::place(sourceName, 0) + "The file is not well-formed XML.");
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        throw Error(reading::place(sourceName, 0) + "The file holds no XML element.");
    }
    DocumentReader reader;
    try {
        return reader.read(root);
    } catch (const Error& error) {
        reading::rethrowAt(error, reading::place(sourceName, reader.line()));
    }
}

std::string writeXML(const Document& document) {
    XmlWriter xml;
    xml.open("quillbar");
    xml.element("title", document.title);
    const auto optionalElement = [&xml](std::string_view name,
                                        const std::optional<std::string>& text) {
        if (text) {
            xml.element(name, *text);
        }
    };
    optionalElement("subtitle", document.subtitle);
    optionalElement("arranger", document.arranger);
    optionalElement("composer", document.composer);
    // What the reader would refuse is not written.
    reading::checkTimeSignature(document.timeSignature);
    xml.element("timesignature", std::to_string(document.timeSignature));
    optionalElement("tempo", document.tempo);
    if (document.key) {
        xml.element("key", music::keyName(*document.key));
    }
    if (document.capo) {
        reading::checkCapo(*document.capo);
        xml.element("capo", std::to_string(*document.capo));
    }

    if (document.chordList.empty()) {
        xml.element("chords", "");
    } else {
        xml.open("chords");
        for (const ChordPtr& chord : document.chordList) {
            xml.open("chord");
            xml.element("name", chord->name);
            for (const auto& [instrument, list] : chord->voicings) {
                if (!parseInstrument(instrument)) {
                    continue;  // the chart's instruments only
                }
                checkVoicing(*chord, instrument, list);
                xml.elementWithAttribute("voicing", "instrument", instrument, joinVoicing(list));
            }
            xml.close("chord");
        }
        xml.close("chords");
    }

    std::size_t position = 0;
    int jumps = 0;
    for (const Section& section : document.sectionList) {
        ++position;
        const std::string name = section.name && !section.name->empty()
                                     ? *section.name
                                     : "Section " + std::to_string(position);
        std::vector<std::pair<std::string_view, std::string>> sectionAttrs = {{"name", name}};
        if (section.timeSignature) {
            reading::checkTimeSignature(*section.timeSignature);
            sectionAttrs.emplace_back("timesignature", std::to_string(*section.timeSignature));
        }
        xml.openWithAttributes("section", sectionAttrs, section.blockList.empty());
        if (section.blockList.empty()) {
            continue;
        }
        for (const Block& block : section.blockList) {
            if (!std::isfinite(block.length)) {
                throw Error("A block of section " + excerpt(name) +
                            " has a length that is not a finite number.");
            }
            reading::checkBlockLength(block.length, name);
            xml.open("block");
            xml.element("length", formatNumber(block.length));
            if (block.chord) {
                xml.element("chord", block.chord->name);
            }
            if (block.notes) {
                xml.element("notes", *block.notes);
            }
            if (block.marks.jump != music::Jump::None && ++jumps > music::maxJumps) {
                throw Error("A song has at most " + std::to_string(music::maxJumps) + " jumps.");
            }
            if (!block.marks.empty()) {
                xml.openWithAttributes("marks", marksAttributes(block.marks), true);
            }
            xml.close("block");
        }
        xml.close("section");
    }
    xml.close("quillbar");
    return xml.take();
}

}  // namespace quillbar

#include "xml_format.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "common/error.h"
#include "file_io.h"
#include "parsers.h"
#include "text.h"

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

struct ParseErrors {
    std::string first;
};

void collectError(void* userData, xmlErrorPtr error) {
    auto* errors = static_cast<ParseErrors*>(userData);
    if (error == nullptr || error->level < XML_ERR_ERROR || !errors->first.empty()) {
        return;
    }
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && isBlank(message.back())) {
        message.pop_back();
    }
    errors->first = "line " + std::to_string(error->line) + ": " + message;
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

// The text held by a node's children: an element's own text, or an attribute's value. Entities
// other than XML's predefined ones are never expanded, so a reference to one cannot stand for
// text here.
std::string textOf(xmlNodePtr first) {
    std::string text;
    for (xmlNodePtr child = first; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ENTITY_REF_NODE) {
            throw Error("The entity &" + std::string(nameOf(child)) + "; on line " +
                        std::to_string(xmlGetLineNo(child)) + " is not supported.");
        }
    }
    return text;
}

std::string elementText(xmlNodePtr element) {
    return textOf(element->children);
}

std::optional<std::string> attribute(xmlNodePtr element, const char* name) {
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
        if (std::string_view(reinterpret_cast<const char*>(attr->name)) == name &&
            attr->ns == nullptr) {
            return textOf(attr->children);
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
    xmlNodePtr nameElement = firstChild(element, "name");
    if (nameElement == nullptr) {
        throw Error("Chord " + std::to_string(position) + " has no name element.");
    }
    auto chord = std::make_shared<Chord>(parseName(elementText(nameElement)));
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (!isElement(child, "voicing")) {
            continue;
        }
        std::optional<std::string> instrument = attribute(child, "instrument");
        if (!instrument) {
            throw Error("A voicing of chord " + chord->name + " has no instrument attribute.");
        }
        chord->voicings.set(*instrument, parseFingering(elementText(child), *instrument));
    }
    return chord;
}

Block readBlock(xmlNodePtr element, const std::vector<ChordPtr>& chords,
                const std::string& sectionName) {
    ChordPtr chord;
    if (xmlNodePtr chordElement = firstChild(element, "chord")) {
        // An empty element names the chord with the empty name, which the writer writes so.
        chord = chordNamed(chords, parseName(elementText(chordElement)));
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
        throw Error("A block of section " + sectionName + " has no length.");
    }
    const std::string lengthText = elementText(lengthElement);
    const std::optional<double> length = parseFiniteNumber(lengthText);
    if (!length) {
        throw Error("The length \"" + lengthText + "\" of a block of section " + sectionName +
                    " is not a finite number.");
    }
    return Block(*length, std::move(chord), std::move(notes));
}

Document readDocument(xmlNodePtr root) {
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

    std::size_t position = 0;
    for (xmlNodePtr element = root->children; element != nullptr; element = element->next) {
        if (!isElement(element, "section")) {
            continue;
        }
        ++position;
        std::string name =
            attribute(element, "name").value_or("Section " + std::to_string(position));
        std::vector<Block> blocks;
        for (xmlNodePtr block = element->children; block != nullptr; block = block->next) {
            if (isElement(block, "block")) {
                blocks.push_back(readBlock(block, document.chordList, name));
            }
        }
        document.sectionList.emplace_back(std::move(blocks), std::move(name));
    }

    document.title = optionalText(root, "title").value_or(std::string());
    document.subtitle = optionalText(root, "subtitle");
    document.composer = optionalText(root, "composer");
    document.arranger = optionalText(root, "arranger");
    if (xmlNodePtr element = firstChild(root, "timesignature")) {
        const std::string text = elementText(element);
        const std::optional<int> value = parseInteger(text);
        if (!value) {
            throw Error("The time signature \"" + text + "\" is not a whole number.");
        }
        document.timeSignature = *value;
    }
    document.tempo = optionalText(root, "tempo");
    return document;
}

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
        out_ += '<';
        out_ += name;
        out_ += ' ';
        out_ += attr;
        out_ += "=\"";
        escape(value, true);
        out_ += empty ? "\" />" : "\">";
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
            throw Error("The " + instrument + " voicing of chord " + chord.name +
                        " holds the mark \"" + item +
                        "\", and a mark with a comma cannot be saved. Please change it.");
        }
    }
    if (instrument == "guitar" && list.size() != 6) {
        throw Error("The guitar voicing of chord " + chord.name + " does not have six marks.");
    }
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
    // Messages are collected, never printed; the handler is restored however the parse ends.
    ParseErrors errors;
    struct HandlerScope {
        explicit HandlerScope(ParseErrors* errors) {
            xmlSetStructuredErrorFunc(errors, collectError);
        }
        ~HandlerScope() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    } handlerScope(&errors);
    const NoExternalEntities noExternalEntities;
    // Without XML_PARSE_NOENT entities stay unexpanded; without DTDLOAD no DTD is read; without
    // HUGE libxml2 keeps its limits on nesting depth, text sizes and entity amplification.
    const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                          sourceName.c_str(), nullptr, options));
    if (!doc || !errors.first.empty() || !ctxt->wellFormed) {
        throw Error("Cannot read " + sourceName + ": " +
                    (errors.first.empty() ? std::string("not well-formed XML") : errors.first));
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        throw Error("Cannot read " + sourceName + ": the document has no root element.");
    }
    return readDocument(root);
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
    xml.element("timesignature", std::to_string(document.timeSignature));
    optionalElement("tempo", document.tempo);

    if (document.chordList.empty()) {
        xml.element("chords", "");
    } else {
        xml.open("chords");
        for (const ChordPtr& chord : document.chordList) {
            xml.open("chord");
            xml.element("name", chord->name);
            for (const auto& [instrument, list] : chord->voicings) {
                if (instrument != "guitar" && instrument != "piano") {
                    continue;
                }
                checkVoicing(*chord, instrument, list);
                xml.elementWithAttribute("voicing", "instrument", instrument, joinVoicing(list));
            }
            xml.close("chord");
        }
        xml.close("chords");
    }

    std::size_t position = 0;
    for (const Section& section : document.sectionList) {
        ++position;
        const std::string name = section.name && !section.name->empty()
                                     ? *section.name
                                     : "Section " + std::to_string(position);
        xml.openWithAttribute("section", "name", name, section.blockList.empty());
        if (section.blockList.empty()) {
            continue;
        }
        for (const Block& block : section.blockList) {
            if (!std::isfinite(block.length)) {
                throw Error("A block of section " + name +
                            " has a length that is not a finite number.");
            }
            xml.open("block");
            xml.element("length", formatNumber(block.length));
            if (block.chord) {
                xml.element("chord", block.chord->name);
            }
            if (block.notes) {
                xml.element("notes", *block.notes);
            }
            xml.close("block");
        }
        xml.close("section");
    }
    xml.close("quillbar");
    return xml.take();
}

void Document::loadXML(const std::filesystem::path& path) {
    *this = parseXML(readFile(path), path.string());
}

Document Document::newFromXML(const std::filesystem::path& path) {
    Document document;
    document.loadXML(path);
    return document;
}

void Document::saveXML(const std::filesystem::path& path) const {
    writeFileAtomically(path, writeXML(*this));
}

}  // namespace quillbar

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "common/error.h"
#include "document/document.h"
#include "document/parsers.h"
#include "document/xml_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

constexpr const char* exampleXml =
    R"(<quillbar><title>Example</title><timesignature>4</timesignature><tempo>120</tempo><chords><chord><name>C</name><voicing instrument="guitar">x,3,2,0,1,0</voicing><voicing instrument="piano">C,E,G</voicing></chord><chord><name>B&#9837;</name><voicing instrument="piano">B&#9837;,D,F</voicing></chord></chords><section name="Verse"><block><length>4.0</length><chord>C</chord></block><block><length>4.0</length><chord>B&#9837;</chord><notes>softly</notes></block></section><section name="Outro" /></quillbar>)";

Document exampleDocument() {
    auto c = std::make_shared<Chord>(
        "C", VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}}, {"piano", {"C", "E", "G"}}});
    auto bflat = std::make_shared<Chord>("B♭", VoicingMap{{"piano", {"B♭", "D", "F"}}});
    return Document(
        {c, bflat},
        {Section({Block(4, c), Block(4, bflat, "softly")}, "Verse"), Section({}, "Outro")},
        "Example", std::nullopt, std::nullopt, std::nullopt, 4, "120");
}

Document read(const std::string& xml) {
    return parseXML(xml, "test.qbml");
}

std::string readError(const std::string& xml) {
    try {
        read(xml);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(XmlWriter, WritesTheExampleByteForByte) {
    EXPECT_EQ(writeXML(exampleDocument()), exampleXml);
    EXPECT_EQ(read(exampleXml), exampleDocument());
}

TEST(XmlWriter, WritesTheSmallForms) {
    EXPECT_EQ(writeXML(Document()),
              "<quillbar><title /><timesignature>4</timesignature><chords /></quillbar>");
    Document d({}, {Section({Block(2.5)}, "A"), Section({}, std::nullopt), Section({}, "")},
               "Rock & <Roll>", "sub", "comp", "arr", 3, "");
    EXPECT_EQ(writeXML(d),
              "<quillbar><title>Rock &amp; &lt;Roll&gt;</title><subtitle>sub</subtitle>"
              "<arranger>arr</arranger><composer>comp</composer><timesignature>3</timesignature>"
              "<tempo /><chords /><section name=\"A\"><block><length>2.5</length></block>"
              "</section><section name=\"Section 2\" /><section name=\"Section 3\" /></quillbar>");
}

TEST(XmlWriter, EscapesWhatReadingWouldChange) {
    auto chord = std::make_shared<Chord>("C\"é", VoicingMap{{"piano", {"C"}}});
    Document d({chord}, {Section({Block(1e-05, chord, "a\r\nb\tc")}, "Say \"hi\"\n\tnow")},
               "Ünïcödé 𝄞", std::nullopt, std::nullopt, std::nullopt, -2, "♩");
    const std::string xml = writeXML(d);
    for (unsigned char c : xml) {
        ASSERT_LT(c, 0x80) << xml;
    }
    EXPECT_NE(xml.find("<length>1e-05</length>"), std::string::npos);
    EXPECT_NE(xml.find("name=\"Say &quot;hi&quot;&#10;&#9;now\""), std::string::npos) << xml;
    EXPECT_EQ(read(xml), d);
}

TEST(XmlReader, ReadsTheEdgeCases) {
    // Only an empty title: a new document.
    EXPECT_EQ(read("<quillbar><title /></quillbar>"), Document());
    EXPECT_EQ(read("<anything/>"), Document());

    // Sections without blocks anywhere; no chords; section names given, empty, or missing.
    Document d = read(
        "<q><section name=''/><section name='B'><block><length>1</length></block></section>"
        "<section/></q>");
    ASSERT_EQ(d.sectionList.size(), 3u);
    EXPECT_EQ(d.sectionList[0].name, "");
    EXPECT_EQ(d.sectionList[1].blockList.size(), 1u);
    EXPECT_EQ(d.sectionList[2].name, "Section 3");
    EXPECT_TRUE(d.chordList.empty());

    // Two chords elements; names with b and #; blocks may name a chord either way.
    d = read(
        "<q><chords><chord><name>Bb</name></chord></chords><chords><chord><name>F#</name>"
        "<voicing instrument='banjo'></voicing><voicing instrument='piano'>f#,a#</voicing>"
        "<voicing instrument='piano'>F#</voicing></chord></chords>"
        "<section name='S'><block><length>2</length><chord>B♭</chord></block>"
        "<block><length>2</length><chord>F#</chord><notes></notes></block></section></q>");
    ASSERT_EQ(d.chordList.size(), 2u);
    EXPECT_EQ(d.chordList[0]->name, "B♭");
    EXPECT_EQ(d.chordList[1]->name, "F♯");
    EXPECT_EQ(d.chordList[1]->voicings, (VoicingMap{{"banjo", {""}}, {"piano", {"F♯"}}}));
    EXPECT_EQ(d.sectionList[0].blockList[0].chord, d.chordList[0]);
    EXPECT_EQ(d.sectionList[0].blockList[1].chord, d.chordList[1]);
    EXPECT_FALSE(d.sectionList[0].blockList[1].notes);

    // Other instruments are read but not written back.
    EXPECT_EQ(writeXML(d).find("banjo"), std::string::npos);

    // Empty optional texts are absent; an empty title is the empty title.
    d = read("<q><title></title><subtitle/><composer></composer><tempo/></q>");
    EXPECT_EQ(d, Document());
}

TEST(XmlReader, ReportsWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"<q><title>x</q>", "Cannot read test.qbml: line 1: "},
        {"", "Cannot read test.qbml"},
        {"<q><chords><chord/></chords></q>", "Chord 1 has no name element."},
        {"<q><chords><chord><name>C</name><voicing>C</voicing></chord></chords></q>",
         "A voicing of chord C has no instrument attribute."},
        {"<q><chords><chord><name>C</name><voicing instrument='guitar'>x3201</voicing>"
         "</chord></chords></q>",
         "Voicing <x3201> is malformed."},
        {"<q><chords><chord><name>C</name><voicing instrument='guitar'/></chord></chords></q>",
         "Voicing <> is malformed."},
        {"<q><chords><chord><name>C</name></chord><chord><name>Bb</name></chord></chords>"
         "<section name='V'><block><length>4</length><chord>G</chord></block></section></q>",
         "Chord G does not match any chord in [C, B♭]."},
        {"<q><section name='V'><block><chord>G</chord></block></section></q>",
         "Chord G does not match any chord in []."},
        {"<q><section name='V'><block/></section></q>", "A block of section V has no length."},
        {"<q><section name='V'><block><length/></block></section></q>",
         "The length \"\" of a block of section V is not a finite number."},
        {"<q><section><block><length>four</length></block></section></q>",
         "The length \"four\" of a block of section Section 1 is not a finite number."},
        {"<q><section name='V'><block><length>inf</length></block></section></q>",
         "The length \"inf\" of a block of section V is not a finite number."},
        {"<q><section name='V'><block><length>nan</length></block></section></q>",
         "The length \"nan\" of a block of section V is not a finite number."},
        {"<q><timesignature/></q>", "The time signature \"\" is not a whole number."},
        {"<q><timesignature>4.5</timesignature></q>",
         "The time signature \"4.5\" is not a whole number."},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_EQ(readError(xml).rfind(message, 0), 0u) << xml << "\n" << readError(xml);
    }
}

TEST(XmlReader, TakesTheEncodingFromTheFile) {
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><q><title>Caf\xe9</title></q>";
    EXPECT_EQ(read(latin1).title, "Café");
    const std::string bom = "\xef\xbb\xbf<q><title>Caf\xc3\xa9</title></q>";
    EXPECT_EQ(read(bom).title, "Café");
    // Not UTF-8 and no declaration saying otherwise: not well-formed.
    EXPECT_EQ(readError("<q><title>Caf\xe9</title></q>").rfind("Cannot read", 0), 0u);
}

TEST(XmlReader, NeverLoadsOrExpandsEntities) {
    TempDir dir;
    writeText(dir / "secret.txt", "secret");
    const std::string external = "<!DOCTYPE q [<!ENTITY e SYSTEM \"file://" +
                                 (dir / "secret.txt").string() + "\">]><q><title>&e;</title></q>";
    std::string message = readError(external);
    EXPECT_EQ(message.find("secret\""), std::string::npos);
    EXPECT_NE(message, "no error");

    const std::string internal = "<!DOCTYPE q [<!ENTITY e \"expanded\">]><q><title>&e;</title></q>";
    EXPECT_NE(readError(internal).find("The entity &e; on line 1 is not supported."),
              std::string::npos);

    const std::string dtd = "<!DOCTYPE q SYSTEM \"file://" + (dir / "secret.txt").string() +
                            "\"><q><title>t</title></q>";
    EXPECT_EQ(read(dtd).title, "t");
}

TEST(XmlReader, HostileFilesFailQuickly) {
    std::string bomb = "<!DOCTYPE q [<!ENTITY a0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= 12; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            bomb += "&a" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><q><title>&a12;</title></q>";

    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }

    TempDir dir;
    const auto huge = dir / "huge.qbml";
    writeText(huge, "<q>");
    ASSERT_EQ(::truncate(huge.c_str(), 65 << 20), 0);

    EXPECT_NE(readError(bomb), "no error");
    EXPECT_NE(readError(deep), "no error");
    Document d;
    try {
        d.loadXML(huge);
        ADD_FAILURE() << "a 65 MiB file was read";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("larger than 64 MiB"), std::string::npos);
    }
}

TEST(XmlFile, AFailedReadLeavesTheDocumentAsItWas) {
    TempDir dir;
    const auto path = dir / "bad.qbml";
    // The chords read fine; the section then fails.
    writeText(path,
              "<q><title>New</title><chords><chord><name>D</name></chord></chords>"
              "<section name='V'><block><length>x</length></block></section></q>");
    Document document = exampleDocument();
    EXPECT_THROW(document.loadXML(path), Error);
    EXPECT_EQ(document, exampleDocument());
    EXPECT_THROW(document.loadXML(dir / "missing.qbml"), Error);
    EXPECT_EQ(document, exampleDocument());
    EXPECT_THROW(Document::newFromXML(path), Error);
}

TEST(XmlFile, EverythingWrittenReadsBack) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    auto unnamed = std::make_shared<Chord>("", VoicingMap{{"piano", {""}}});
    auto single = std::make_shared<Chord>("X1", VoicingMap{{"guitar", {"x", "", "", "", "", ""}}});
    Document d({unnamed, single}, {Section({Block(3, unnamed), Block(1.0 / 3, single)}, "V")});
    d.saveXML(path);
    EXPECT_EQ(Document::newFromXML(path), d);

    exampleDocument().saveXML(path);
    EXPECT_EQ(readText(path), exampleXml);
}

TEST(XmlFile, RefusesWhatTheFormatCannotHoldWithoutTouchingTheFile) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    writeText(path, "previous");
    const auto withTitle = [](std::string title) { return Document({}, {}, std::move(title)); };
    const std::vector<std::pair<Document, const char*>> cases = {
        {Document({std::make_shared<Chord>(
             "C", VoicingMap{{"guitar", parseFingering("1,2,3,", "guitar")}})}),
         "holds the mark \",\""},
        {withTitle("bell\x07"), "U+0007"},
        {withTitle("bad \xff"), "not valid UTF-8"},
        {Document({}, {Section({Block(std::numeric_limits<double>::infinity())}, "V")}),
         "not a finite number"},
    };
    for (const auto& [document, message] : cases) {
        try {
            document.saveXML(path);
            ADD_FAILURE() << message;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        EXPECT_EQ(readText(path), "previous");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace quillbar

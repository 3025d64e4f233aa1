#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "common/error.h"
#include "document/document.h"
#include "document/parsers.h"
#include "formats/formats.h"
#include "formats/xml_format.h"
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
               "Ünïcödé 𝄞", std::nullopt, std::nullopt, std::nullopt, 64, "♩");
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
        {"<q><title>x</q>", "The element <title> opened on line 1 is closed by </q>."},
        {"", "The file holds no XML element."},
        {"<q><chords><chord/></chords></q>", "Chord 1 has no name element."},
        {"<q><chords><chord><name>C</name><voicing>C</voicing></chord></chords></q>",
         "A voicing of chord C has no instrument attribute."},
        {"<q><chords><chord><name>C</name><voicing instrument='guitar'>x3201</voicing>"
         "</chord></chords></q>",
         "Voicing <x3201> is malformed. A guitar voicing has six marks, low string first, such as "
         "x32010 or x,3,2,0,1,0."},
        {"<q><chords><chord><name>C</name><voicing instrument='guitar'/></chord></chords></q>",
         "Voicing <> is malformed. A guitar voicing has six marks, low string first, such as "
         "x32010 or x,3,2,0,1,0."},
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
        {"<q><section name='V'><block><length>10000.5</length></block></section></q>",
         "A block of section V is 10000.5 beats long, more than the 10000 a block may have."},
        {"<q><section name='V'><block><length>1e12</length></block></section></q>",
         "A block of section V is 1000000000000 beats long, more than the 10000 a block may have."},
        {"<q><timesignature/></q>", "The time signature \"\" is not a whole number."},
        {"<q><timesignature>4.5</timesignature></q>",
         "The time signature \"4.5\" is not a whole number."},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_EQ(readError(xml), std::string("test.qbml, line 1: ") + message) << xml;
    }
}

// Beats to the bar are bounded where they are read, so that nothing later computes with an
// absurd bar; the writer refuses to write what the reader would refuse.
TEST(XmlReader, HoldsTheTimeSignatureToItsRange) {
    const std::pair<const char*, const char*> refused[] = {
        {"0", "0"},
        {"65", "65"},
        {"-3", "-3"},
        {"2147483647", "2147483647"},
        {"1073741824", "1073741824"},
        {" 99999999999999999999 ", "99999999999999999999"},
    };
    for (const auto& [text, stated] : refused) {
        EXPECT_EQ(readError(std::string("<q><timesignature>") + text + "</timesignature></q>"),
                  std::string("test.qbml, line 1: The time signature ") + stated +
                      " is out of range: a bar has 1 to 64 beats.");
    }
    EXPECT_EQ(read("<q><timesignature>1</timesignature></q>").timeSignature, minTimeSignature);
    EXPECT_EQ(read("<q><timesignature>64</timesignature></q>").timeSignature, maxTimeSignature);
    EXPECT_EQ(read("<q><section name='V'><block><length>10000</length></block></section></q>")
                  .sectionList[0]
                  .blockList[0]
                  .length,
              maxBlockBeats);
}

// The key is one of the 30 keys a song may be in and the capo sits on fret 1 to 12; both are
// written only when set, so a song without them writes as before.
TEST(XmlReader, KeyAndCapo) {
    const Document d = read("<q><key> Eb </key><capo>3</capo></q>");
    ASSERT_TRUE(d.key && d.capo);
    EXPECT_EQ(music::keyName(*d.key), "E♭");
    EXPECT_EQ(*d.capo, 3);
    EXPECT_EQ(music::keyName(*read("<q><key>C♯m</key></q>").key), "C♯m");
    EXPECT_EQ(music::keyName(*read("<q><key>Cb</key></q>").key), "C♭");
    const std::pair<const char*, const char*> refused[] = {
        {"<q><key>H</key></q>", "The key \"H\" is not one of the 30 major and minor keys."},
        {"<q><key>D#</key></q>", "The key \"D#\" is not one of the 30 major and minor keys."},
        {"<q><key>Fbm</key></q>", "The key \"Fbm\" is not one of the 30 major and minor keys."},
        {"<q><capo>0</capo></q>", "The capo fret 0 is out of range: 1 to 12."},
        {"<q><capo>13</capo></q>", "The capo fret 13 is out of range: 1 to 12."},
        {"<q><capo>3rd</capo></q>", "The capo fret \"3rd\" is not a whole number."},
    };
    for (const auto& [xml, message] : refused) {
        EXPECT_EQ(readError(xml), std::string("test.qbml, line 1: ") + message) << xml;
    }
    EXPECT_EQ(music::songKeys().size(), 30U);
    for (const music::Key& key : music::songKeys()) {
        EXPECT_EQ(music::parseSongKey(music::keyName(key)), key) << music::keyName(key);
    }

    Document song = exampleDocument();
    song.key = music::parseSongKey("B♭m");
    song.capo = 12;
    const std::string xml = writeXML(song);
    EXPECT_NE(xml.find("<tempo>120</tempo><key>B&#9837;m</key><capo>12</capo><chords>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(read(xml), song);
    EXPECT_NE(read(xml), exampleDocument());
}

// Each message is one line that names the file and the line of the fault, in the program's own
// words, and quotes at most a short prefix of what the file holds.
TEST(XmlReader, SaysWhereAndWhatOnOneLine) {
    std::string deep = "<q>\n";
    for (int i = 0; i < 1000; ++i) {
        deep += "<a>";
    }
    std::string bomb = "<!DOCTYPE q [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 12; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            bomb += "&a" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><q><title>&a12;</title></q>";
    const std::string longName(5000, 'n');
    const std::string farDown =
        "<q>" + std::string(70000, '\n') + "<section name='V'><block/></section></q>";

    const std::pair<std::string, std::string> cases[] = {
        {"<q>\n<title>Caf\xe9</title></q>",
         "line 2: The text is not UTF-8, and the file declares no other encoding."},
        {"<!DOCTYPE q [<!ENTITY e 'x'>]>\n<q>\n<section name='&e;'/></q>",
         "line 3: The entity &e; is not supported."},
        {"<q>\n<title>&u;</title></q>", "line 2: The entity &u; is not declared."},
        {bomb,
         "line 1: The file's entities expand too far: entity references nest too deeply or in a "
         "loop."},
        {deep, "line 2: The elements nest deeper than 256 levels."},
        {"<?xml version='1.0' encoding='FOO'?><q/>",
         "line 1: The file declares the encoding FOO, which cannot be read."},
        {"<q>\n<section name='V'>\n<block>\n<chord>C</chord></block></section></q>",
         "line 4: Chord C does not match any chord in []."},
        {"<q><section name='V'>\n<block>\n\n<length>x</length></block></section></q>",
         "line 4: The length \"x\" of a block of section V is not a finite number."},
        {"<q>\n<section name='" + longName + "'><block/></section></q>",
         "line 2: A block of section " + std::string(40, 'n') +
             "… (4960 more characters) has no length."},
        {"<q><section name='two&#10;lines'><block/></section></q>",
         "line 1: A block of section two↵lines has no length."},
        {farDown, "line 70001: A block of section V has no length."},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_EQ(readError(xml), "test.qbml, " + message) << xml.substr(0, 80);
    }
}

TEST(XmlReader, AnUnknownChordAmongManyIsToldShortly) {
    std::string xml = "<q><chords>";
    for (int i = 0; i < 20000; ++i) {
        xml += "<chord><name>C" + std::to_string(i) + "</name></chord>";
    }
    xml +=
        "</chords><section name='V'><block><length>4</length><chord>Z</chord></block>"
        "</section></q>";
    EXPECT_EQ(readError(xml),
              "test.qbml, line 1: Chord Z does not match any chord in [C0, C1, C2, C3, C4, C5, C6, "
              "C7, C8, C9 and 19,990 more].");
}

// Every block finds its chord through one index of the list; a name listed twice finds its
// first chord, as a scan of the list would.
TEST(XmlReader, ABlockPlaysTheFirstChordOfItsName) {
    const Document d = read(
        "<q><chords><chord><name>C</name><voicing instrument='piano'>C,E,G</voicing></chord>"
        "<chord><name>C</name><voicing instrument='piano'>E,G,C</voicing></chord></chords>"
        "<section name='V'><block><length>4</length><chord>C</chord></block></section></q>");
    ASSERT_EQ(d.chordList.size(), 2u);
    EXPECT_EQ(d.sectionList[0].blockList[0].chord, d.chordList[0]);
}

TEST(XmlReader, TakesTheEncodingFromTheFile) {
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><q><title>Caf\xe9</title></q>";
    EXPECT_EQ(read(latin1).title, "Café");
    const std::string bom = "\xef\xbb\xbf<q><title>Caf\xc3\xa9</title></q>";
    EXPECT_EQ(read(bom).title, "Café");
    // Not UTF-8 and no declaration saying otherwise: not well-formed.
    EXPECT_EQ(readError("<q><title>Caf\xe9</title></q>"),
              "test.qbml, line 1: The text is not UTF-8, and the file declares no other encoding.");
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
    EXPECT_EQ(readError(internal), "test.qbml, line 1: The entity &e; is not supported.");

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
        d = readDocument(huge).document;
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
    EXPECT_THROW(document = readDocument(path).document, Error);
    EXPECT_EQ(document, exampleDocument());
    EXPECT_THROW(document = readDocument(dir / "missing.qbml").document, Error);
    EXPECT_EQ(document, exampleDocument());
    EXPECT_THROW(readDocument(path).document, Error);
}

TEST(XmlFile, EverythingWrittenReadsBack) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    auto unnamed = std::make_shared<Chord>("", VoicingMap{{"piano", {""}}});
    auto single = std::make_shared<Chord>("X1", VoicingMap{{"guitar", {"x", "", "", "", "", ""}}});
    Document d({unnamed, single}, {Section({Block(3, unnamed), Block(1.0 / 3, single)}, "V")});
    writeDocument(d, path);
    EXPECT_EQ(readDocument(path).document, d);

    writeDocument(exampleDocument(), path);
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
        {Document({}, {}, "Song", std::nullopt, std::nullopt, std::nullopt, 65),
         "The time signature 65 is out of range: a bar has 1 to 64 beats."},
        {[] {
             Document d;
             d.capo = 13;
             return d;
         }(),
         "The capo fret 13 is out of range: 1 to 12."},
        {Document({}, {Section({Block(10001)}, "V")}),
         "A block of section V is 10001 beats long, more than the 10000 a block may have."},
    };
    for (const auto& [document, message] : cases) {
        try {
            writeDocument(document, path);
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

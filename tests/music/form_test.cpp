// The playing order of real forms, and the forms that cannot be followed.

#include "music/form.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quillbar::music {
namespace {

// A written form: each block is a word of marks, blocks separated by spaces, sections by " / ".
// Marks before the block's letter are at its start: "|:" repeat start, "1." "2." "12." endings,
// "S" segno, "Q" coda; after it, at its end: ":|" ":|3" repeat end (times), ">Q" To Coda,
// "F" fine, "DS" "DS@Q" "DS@F" "DC" "DC@Q" "DC@F" the jumps. The letter names the block.
struct Written {
    std::vector<Marks> marks;
    std::vector<FormBlock> blocks;
    std::string names;
};

Written parse(const std::string& form) {
    Written w;
    std::size_t section = 0;
    std::size_t start = 0;
    const auto word = [&](std::string text) {
        if (text == "/") {
            ++section;
            return;
        }
        Marks m;
        const auto eat = [&text](const std::string& prefix) {
            if (text.rfind(prefix, 0) == 0) {
                text.erase(0, prefix.size());
                return true;
            }
            return false;
        };
        for (bool more = true; more;) {
            more = false;
            if (eat("|:")) {
                m.repeatStart = more = true;
            } else if (eat("S")) {
                m.segno = more = true;
            } else if (eat("Q")) {
                m.coda = more = true;
            } else if (text.size() > 1 && std::isdigit(text[0])) {
                const std::size_t dot = text.find('.');
                m.ending = parseEnding(text.substr(0, dot));
                text.erase(0, dot + 1);
                more = true;
            }
        }
        w.names += text[0];
        text.erase(0, 1);
        const std::pair<const char*, Jump> jumps[] = {
            {"DS@Q", Jump::DalSegnoAlCoda}, {"DS@F", Jump::DalSegnoAlFine}, {"DS", Jump::DalSegno},
            {"DC@Q", Jump::DaCapoAlCoda},   {"DC@F", Jump::DaCapoAlFine},   {"DC", Jump::DaCapo},
        };
        while (!text.empty()) {
            if (eat(":|")) {
                m.repeatEnd = 2;
                if (!text.empty() && std::isdigit(text[0])) {
                    m.repeatEnd = text[0] - '0';
                    text.erase(0, 1);
                }
            } else if (eat(">Q")) {
                m.toCoda = true;
            } else if (eat("F")) {
                m.fine = true;
            } else {
                bool found = false;
                for (const auto& [mark, jump] : jumps) {
                    if (eat(mark)) {
                        m.jump = jump;
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    ADD_FAILURE() << "unknown mark in " << text;
                    return;
                }
            }
        }
        w.marks.push_back(m);
        w.blocks.push_back({nullptr, section});
    };
    for (std::size_t i = 0; i <= form.size(); ++i) {
        if (i == form.size() || form[i] == ' ') {
            if (i > start) {
                word(form.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    for (std::size_t i = 0; i < w.blocks.size(); ++i) {
        w.blocks[i].marks = &w.marks[i];
    }
    return w;
}

std::string played(const std::string& form) {
    const Written w = parse(form);
    std::string out;
    for (const std::size_t i : playingOrder(w.blocks)) {
        out += w.names[i];
    }
    return out;
}

TEST(PlayingOrder, RealForms) {
    const struct {
        const char* what;
        const char* form;
        const char* played;
    } cases[] = {
        {"no marks: as written", "a b / c", "abc"},
        {"AABA with first and second endings", "|:a b 1.c:| 2.d / e f / g h", "abcabdefgh"},
        {"a twelve-bar blues played three times", "|:a b c d e f g h i j k l:|3",
         "abcdefghijklabcdefghijklabcdefghijkl"},
        {"D.S. al Coda with a coda", "a Sb c>Q dDS@Q / Qe f", "abcdbcef"},
        {"D.C. al Fine", "a bF c dDC@F", "abcdab"},
        {"D.C. plays to the end", "a b cDC", "abcabc"},
        {"repeats are not taken again after a D.S., and the last ending is played",
         "|:Sa 1.b:| 2.c dDS", "abacdacd"},
        {"a repeat end with no start repeats from its section's start", "a / b c:|", "abcbc"},
        {"an ending for two passes of three", "|:a 12.b:|3 3.c", "ababac"},
        {"three endings, the first two each closed by a repeat end", "|:a 1.b:| 2.c:|3 3.d",
         "abacad"},
        {"two sections repeat on their own", "|:a:| / |:b c:|", "aabcbc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(played(c.form), c.played) << c.what;
    }
}

TEST(PlayingOrder, FormsThatCannotBeFollowedNameTheBlock) {
    const struct {
        const char* form;
        std::size_t block;
        const char* reason;
    } cases[] = {
        {"a b>Q cDS@Q", 2, "D.S. al Coda has no segno to go back to."},
        {"Sa b>Q cDS@Q", 1, "\u201CTo Coda\u201D has no coda to go to."},
        {"Qa Sb c>Q dDS@Q", 2, "The coda comes before \u201CTo Coda\u201D: the jump would loop."},
        {"Sa bDS@F", 1, "D.S. al Fine: no block says \u201CFine\u201D."},
        {"a bDC@Q", 1, "D.C. al Coda: no block says \u201CTo Coda\u201D."},
    };
    for (const auto& c : cases) {
        const Written w = parse(c.form);
        try {
            playingOrder(w.blocks);
            ADD_FAILURE() << c.form << " was followed";
        } catch (const FormError& error) {
            EXPECT_EQ(error.block, c.block) << c.form;
            EXPECT_EQ(error.what(), std::string(c.reason)) << c.form;
        }
    }
}

TEST(PlayingOrder, BoundsAreRefusedNotPlayed) {
    Written w = parse("a:|");
    w.marks[0].repeatEnd = maxRepeatTimes + 1;
    EXPECT_THROW(playingOrder(w.blocks), FormError);
    w.marks[0].repeatEnd = maxRepeatTimes;
    EXPECT_EQ(playingOrder(w.blocks).size(), static_cast<std::size_t>(maxRepeatTimes));

    std::vector<Marks> marks(maxJumps + 1);
    std::vector<FormBlock> blocks;
    for (Marks& m : marks) {
        m.jump = Jump::DaCapo;
        blocks.push_back({&m, 0});
    }
    try {
        playingOrder(blocks);
        ADD_FAILURE() << "65 jumps were followed";
    } catch (const FormError& error) {
        EXPECT_EQ(error.block, static_cast<std::size_t>(maxJumps));
    }
}

TEST(PlayingOrder, EndingsAndJumpsReadAsWritten) {
    EXPECT_EQ(parseEnding("1, 2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(parseEnding("2,1,2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(endingText({1, 2}), "1, 2");
    EXPECT_THROW(parseEnding("0"), Error);
    EXPECT_THROW(parseEnding("x"), Error);
    EXPECT_THROW(parseEnding(""), Error);
    EXPECT_EQ(jumpNamed("d.s. al coda"), Jump::DalSegnoAlCoda);
    EXPECT_EQ(jumpNamed("D.C."), Jump::DaCapo);
    EXPECT_EQ(jumpNamed("Coda"), std::nullopt);
    EXPECT_EQ(jumpText(Jump::DaCapoAlFine), "D.C. al Fine");
}

}  // namespace
}  // namespace quillbar::music

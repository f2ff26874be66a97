/*
 * Tests two UTF-8 text helpers: a count of user-perceived characters, where CR LF, a letter with
 * its combining marks, a regional-indicator pair, an emoji with its modifier or ZWJ partners,
 * Hangul jamo and Indic conjuncts each count once and each ill-formed byte counts alone; and a
 * blank check, true only for text made wholly of Unicode white space and line breaks.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/UserCharacters.h"

namespace vantelo {
namespace {

TEST(UserCharacters, CountsWhatTheUserSeesAsOneCharacterOnce) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
    };
    // The case names double as failure messages, so a failing expectation says which segmentation
    // rule broke.
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "Fans 2", 6},
        {"CR LF is one", "a\r\nb", 3},
        {"LF CR is two", "a\n\rb", 4},
        {"precomposed accent", "\u00e9t\u00e9", 3},
        {"combining accents", "e\u0301te\u0301", 3},
        {"several marks on one letter", "a\u0301\u0323\u0302", 1},
        {"a mark after a control stands alone", "\t\u0301", 2},
        {"flags pair regional indicators", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
        {"an odd indicator stands alone", "\U0001F1E9\U0001F1EA\U0001F1EB", 2},
        {"skin tone", "\U0001F44D\U0001F3FD", 1},
        {"family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        {"emoji with variation selector", "\u2764\uFE0F", 1},
        {"ZWJ after a letter joins nothing after it", "a\u200D\U0001F469", 2},
        {"Hangul syllables", "\uD55C\uAE00", 2},
        {"Hangul jamo make one syllable", "\u1112\u1161\u11AB", 1},
        {"Devanagari conjunct after a virama", "\u0928\u092E\u0938\u094D\u0924\u0947", 3},
        {"Tamil virama ends its cluster", "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", 3},
        {"Thai sara am joins", "\u0E01\u0E33", 1},
        {"ill-formed bytes count one each", "a\xff\xfe", 3},
        {"zero width space stands alone", "a\u200Bb", 3},
        // Where Qt's own breaking goes astray (surrogate pairs split beside tailored scripts, a
        // flag after a joined emoji), Unicode's rules decide.
        {"a flag after a joined emoji", "\U0001F468\u200D\U0001F469\U0001F1E9\U0001F1EA", 2},
        {"a flag beside a conjunct", "\U0001F1E9\U0001F1EA\u0915\u094D\u0937", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(userCharacterCount(c.text), c.count) << c.name;
}

TEST(UserCharacters, BlankIsOnlyWhiteSpaceAndLineBreaks) {
    struct Case {
        std::string text;
        bool blank;
    };
    // U+0085 and the line and paragraph separators count as blank alongside the no-break, em and
    // ideographic spaces; zero width space, other control characters and a lone invalid byte do
    // not.
    const Case cases[] = {
        {"", true},      {" \t\r\n\v\f", true}, {"\u00a0\u2003\u3000\u2028\u2029\u0085", true},
        {" x ", false},  {"\u200B", false},  // zero width space is not white space
        {"\x1f", false}, {"\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(blankText(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace vantelo

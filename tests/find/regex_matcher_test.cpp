/*
 * Checks the regular expression matcher through its results and through the byte program it
 * builds. Compile turns a pattern into a program of linked nodes or leaves a reason in LastError;
 * Find then runs that program over a subject and returns the offset, with the length in
 * MatchLength. A matcher can be compiled again and again, and the tests rely on a failed Compile
 * leaving nothing to match with. Further tests compare the search shortcuts with a plain search
 * and drive the poll, the memory resource and the message sink handed in from outside.
 */
#include "find/regex_matcher.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Error = CRegexMatcher::Error;

struct MatchCase {
    const char* pattern;
    std::string subject;
    int offset;  // -1 = no match
    // Also -1 when there is no match; 0 is a real match of nothing.
    int length;
};

// Has to stand in the same namespace as MatchCase, so that argument-dependent lookup finds it when
// an assertion prints a case.
std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
    return out << "pattern \"" << c.pattern << "\" subject \"" << c.subject << "\"";
}

TEST(RegexMatcherTest, FindsLeftmostMatchWithItsLength) {
    // Repeats take as much as they can and then give back: in "a+ab" on "aaab", a+ first takes
    // three a's, returns one, and "ab" fits, giving length 4. Alternatives go by order and not by
    // length, so "a|ab" on "ab" stops at 1. In "[a-c-e]" the c ends one range and starts the next,
    // so d belongs to the set. Braces have no special meaning, and a negated set still needs a
    // character to consume.
    const std::vector<MatchCase> cases = {
        // literals, case-sensitive, empty pattern
        {"abc", "123abc456", 3, 3},
        {"abc", "CCCABC", -1, -1},
        {"", "anything", 0, 0},
        {"", "", 0, 0},
        {"{2}", "x{2}", 1, 3},
        {"a]-}", "a]-}", 0, 4},
        // any character
        {"a.c", "xxabc", 2, 3},
        {"a.c", "ac", -1, -1},
        {".", "", -1, -1},
        // anchors, wherever they stand
        {"^A", "Apple", 0, 1},
        {"^A", "bApple", -1, -1},
        {"abc$", "xabc", 1, 3},
        {"abc$", "abcx", -1, -1},
        {"$", "abc", 3, 0},
        {"^$", "", 0, 0},
        {"x|^b", "abx", 2, 1},
        {"a^b", "ab", -1, -1},
        // sets
        {"[abc]", "xxb", 2, 1},
        {"[]a]", "]", 0, 1},
        {"[]a]", "a", 0, 1},
        {"[a-]", "-", 0, 1},
        {"[a-]", "xa", 1, 1},
        {"[-a]", "-", 0, 1},
        {"[0-9]+", "ab1234c", 2, 4},
        {"[a-c-e]", "d", 0, 1},
        {"[a-a]", "a", 0, 1},
        {"[\\]", "\\", 0, 1},
        {"[.*]", "x*", 1, 1},
        {"[^0-9]", "7", -1, -1},
        {"[^0-9]", "", -1, -1},
        {"[^0-9]", "12x", 2, 1},
        {"[^]a]", "]ab", 2, 1},
        // escapes quote any character
        {"\\.", "a.b", 1, 1},
        {"\\.", "ab", -1, -1},
        {"\\\\", "a\\", 1, 1},
        {"\\*\\+\\?\\(\\)\\[\\|\\^\\$", "*+?()[|^$", 0, 9},
        {"\\a", "a", 0, 1},
        // repeats of one character
        {"ab*", "a", 0, 1},
        {"ab*", "abbbc", 0, 4},
        {"ab+", "a", -1, -1},
        {"ab+", "xabbb", 1, 4},
        {"ab?c", "ac", 0, 2},
        {"ab?c", "abc", 0, 3},
        {"ab?c", "abbc", -1, -1},
        {"x[ab]*y", "xababy", 0, 6},
        {"[^x]*x", "abcx", 0, 4},
        // greedy with backtracking
        {"a*a", "aaaa", 0, 4},
        {"a+ab", "aaab", 0, 4},
        {".*b", "abab", 0, 4},
        {".*", "abc", 0, 3},
        {"a.*c", "abcbc", 0, 5},
        {"x*", "abc", 0, 0},
        // groups and repeats of groups
        {"(ab)*c", "ababc", 0, 5},
        {"(ab)*c", "c", 0, 1},
        {"(ab)+c", "c", -1, -1},
        {"(ab)+c", "xababc", 1, 5},
        {"(ab)?c", "abc", 0, 3},
        {"(ab)?c", "ac", 1, 1},
        {"(ab)*ab", "ababab", 0, 6},
        {"()", "x", 0, 0},
        {"(a(b(c)))", "abc", 0, 3},
        // alternation: the first choice that leads to a match wins
        {"a|ab", "ab", 0, 1},
        {"ab|a", "ab", 0, 2},
        {"cat|dog", "hotdog", 3, 3},
        {"a|", "b", 0, 0},
        {"x(a|b)*y", "xabbay", 0, 6},
        {"(a|ab)c", "abc", 0, 3},
        // high bytes are plain characters
        {"\xe4", "b\xe4", 1, 1},
    };
    // A new matcher for each case, so nothing can carry over from the pattern before it.
    for (const MatchCase& c : cases) {
        CRegexMatcher matcher;
        ASSERT_TRUE(matcher.Compile(c.pattern)) << c;
        EXPECT_EQ(matcher.Find(c.subject.c_str()), c.offset) << c;
        EXPECT_EQ(matcher.MatchLength(), c.length) << c;
    }
}

// Range bounds compare as signed bytes, so 128..255 sort below the ASCII characters.
TEST(RegexMatcherTest, RangeBoundsAreSignedBytes) {
    CRegexMatcher matcher;
    // 'a' is 97 and \xe4 is -28 as a signed byte, so this range runs backwards.
    EXPECT_FALSE(matcher.Compile("[a-\xe4]"));
    EXPECT_EQ(matcher.LastError(), Error::ReversedRange);

    // The bounds are -32 and -28: \xe2 is -30 and lies inside, \xe5 is -27 and just misses.
    ASSERT_TRUE(matcher.Compile("[\xe0-\xe4]"));
    EXPECT_EQ(matcher.Find("\xe2"), 0);
    EXPECT_EQ(matcher.Find("\xe5"), -1);
    EXPECT_EQ(matcher.Find("a"), -1);

    // From 255 (-1) up to 'b': the members run through 1 .. 'b' without a 0 cutting them short.
    ASSERT_TRUE(matcher.Compile("[\xff-b]x"));
    for (const char* subject : {"\xffx", "\x01x", "ax", "bx"}) EXPECT_EQ(matcher.Find(subject), 0) << subject;
    EXPECT_EQ(matcher.Find("cx"), -1);
    // \xfe is -2, one below the lower bound, as 'c' at 99 is one above 'b' in the check before it.
    EXPECT_EQ(matcher.Find("\xfex"), -1);
}

TEST(RegexMatcherTest, SyntaxErrorsFailWithTheirReason) {
    struct ErrorCase {
        const char* pattern;
        Error error;
        const char* text;
    };
    // The limit of nine counts groups side by side as well as nested ones. A repeat is refused
    // when its operand can match nothing, as in "(a?)+", since such a loop could go round without
    // advancing. In "[]" the bracket right after the opening one is a member, so the set is never
    // closed.
    const std::vector<ErrorCase> cases = {
        {"(((((((((a)))))))))", Error::None, ""},
        {"((((((((((a))))))))))", Error::TooManyGroups, "More than 9 groups"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", Error::TooManyGroups, "More than 9 groups"},
        {"(a", Error::MissingCloseParen, "Missing )"},
        {"((a)", Error::MissingCloseParen, "Missing )"},
        {"a)", Error::UnmatchedCloseParen, ") without ("},
        {")", Error::UnmatchedCloseParen, ") without ("},
        {"()*", Error::RepeatOfEmpty, "* or + applied to something that can match nothing"},
        {"(a?)+", Error::RepeatOfEmpty, "* or + applied to something that can match nothing"},
        {"^*", Error::RepeatOfEmpty, "* or + applied to something that can match nothing"},
        {"(a|)*", Error::RepeatOfEmpty, "* or + applied to something that can match nothing"},
        {"a**", Error::RepeatAfterRepeat, "Two of * + ? in a row"},
        {"a+?", Error::RepeatAfterRepeat, "Two of * + ? in a row"},
        {"(ab)?*", Error::RepeatAfterRepeat, "Two of * + ? in a row"},
        {"*a", Error::NothingToRepeat, "* + ? with nothing before it"},
        {"a|*b", Error::NothingToRepeat, "* + ? with nothing before it"},
        {"(?a)", Error::NothingToRepeat, "* + ? with nothing before it"},
        {"[abc", Error::UnterminatedSet, "Missing ] after ["},
        {"[]", Error::UnterminatedSet, "Missing ] after ["},
        {"[a-", Error::UnterminatedSet, "Missing ] after ["},
        {"[z-a]", Error::ReversedRange, "Range in [] runs backwards"},
        {"abc\\", Error::TrailingBackslash, "\\ at the end of the pattern"},
    };
    for (const ErrorCase& c : cases) {
        CRegexMatcher matcher;
        // Compile's result must agree with the reason: true exactly when LastError is None.
        EXPECT_EQ(matcher.Compile(c.pattern), c.error == Error::None) << c.pattern;
        EXPECT_EQ(matcher.LastError(), c.error) << c.pattern;
        EXPECT_STREQ(CRegexMatcher::ErrorText(matcher.LastError()), c.text) << c.pattern;
        if (c.error != Error::None) {
            // A failed pattern leaves an empty program, and Find then reports no match where it
            // might otherwise run half a program.
            EXPECT_TRUE(matcher.Program().empty()) << c.pattern;
            EXPECT_EQ(matcher.Find("abc"), -1) << c.pattern;
        }
    }
}

// Three-byte nodes with signed 16-bit little-endian links; LoopBack counts backwards.
TEST(RegexMatcherTest, EmitsTheNodeProgram) {
    using M = CRegexMatcher;
    CRegexMatcher matcher;
    ASSERT_TRUE(matcher.Compile("ab*"));
    // A link is added to the position of its own node: 0 + 16 reaches End, the literal at 3 goes
    // on to 8, and the repeat at 8 reaches 16. The star binds only to b, so a gets a literal of
    // its own. The repeated literal at 11 has link 0, as nothing follows it inside the repeat.
    const std::vector<std::uint8_t> repeat = {M::Alternative, 16, 0, M::Literal, 5, 0,      'a', 0, M::RepeatStar, 8, 0,
                                              M::Literal,     0,  0, 'b',        0, M::End, 0,   0};
    EXPECT_EQ(std::vector<std::uint8_t>(matcher.Program().begin(), matcher.Program().end()), repeat);

    ASSERT_TRUE(matcher.Compile("(a)*"));
    // A repeated group becomes a choice between going round once more (3) and stopping (23). Going
    // round comes first, which makes the repeat greedy. Both the literal (12 + 5) and the group's
    // choice (9 + 8) lead to the closing node at 17, and LoopBack stores 17 as a positive number
    // to be subtracted from 20.
    const std::vector<std::uint8_t> loop = {
        M::Alternative,
        29,
        0,  // 0: the whole pattern, to End
        M::Alternative,
        20,
        0,  // 3: take the group once more
        M::GroupOpen + 1,
        3,
        0,  // 6
        M::Alternative,
        8,
        0,  // 9: the group's only choice
        M::Literal,
        5,
        0,
        'a',
        0,  // 12
        M::GroupClose + 1,
        3,
        0,  // 17
        M::LoopBack,
        17,
        0,  // 20: back to 3
        M::Alternative,
        3,
        0,  // 23: or stop
        M::Empty,
        3,
        0,  // 26
        M::End,
        0,
        0,  // 29
    };
    EXPECT_EQ(std::vector<std::uint8_t>(matcher.Program().begin(), matcher.Program().end()), loop);
}

// The longest literal whose links still fit in 32767 bytes compiles; one byte more fails.
TEST(RegexMatcherTest, RejectsProgramsWhoseLinksDoNotFit) {
    CRegexMatcher matcher;
    // The first link spans 3 bytes for its own node, 3 for the literal's header, the 32760
    // characters and a closing zero: 32767 in all, the largest signed 16-bit value.
    const std::string fits(32760, 'a');
    ASSERT_TRUE(matcher.Compile(fits.c_str()));
    // The link of the first node, low byte first: 0x7FFF.
    EXPECT_EQ(matcher.Program()[1], 0xFF);
    EXPECT_EQ(matcher.Program()[2], 0x7F);
    EXPECT_EQ(matcher.Find(("x" + fits).c_str()), 1);

    const std::string tooLong(32761, 'a');
    EXPECT_FALSE(matcher.Compile(tooLong.c_str()));
    EXPECT_EQ(matcher.LastError(), Error::ProgramTooLarge);
    EXPECT_STREQ(CRegexMatcher::ErrorText(Error::ProgramTooLarge), "Pattern too long");
    EXPECT_EQ(matcher.Find(tooLong.c_str()), -1);

    // Many small nodes: the first alternative's link spans them all.
    std::string options;
    // The expected failure needs at least 11 bytes for each "x?": 3000 times 10 would still fit in
    // the link. A more compact encoding would call for a higher count here.
    for (int i = 0; i < 3000; ++i) options += "x?";
    EXPECT_FALSE(matcher.Compile(options.c_str()));
    EXPECT_EQ(matcher.LastError(), Error::ProgramTooLarge);
    std::string sets;
    // Likewise, each "[ab]" has to take 6 bytes or more, since 6000 times 5 is only 30000.
    for (int i = 0; i < 6000; ++i) sets += "[ab]";
    EXPECT_FALSE(matcher.Compile(sets.c_str()));
    EXPECT_EQ(matcher.LastError(), Error::ProgramTooLarge);
}

// Find skips offsets and subjects using the pattern's first literal, its anchor and the literal
// every match needs; the results are those of trying every offset.
TEST(RegexMatcherTest, ShortcutsGiveTheResultsOfAPlainSearch) {
    struct ShortcutCase {
        const char* pattern;
        // 0 when no single first character is known.
        char startChar;
        bool anchored;
        // Empty when no literal was recorded, which does not prove that there is none: "a?bc"
        // records nothing although every match contains "bc".
        const char* required;
    };
    // In ".*ab.*cd" both literals are needed and the later one is kept. "(ab)*c" records only "c",
    // because the group may be skipped. "c|^a" is not anchored, since one of its choices can match
    // anywhere.
    const std::vector<ShortcutCase> cases = {
        {"abc", 'a', false, ""},    {"abc*", 'a', false, ""},   {"^ab", 0, true, ""},         {"^", 0, true, ""},
        {".*abc", 0, false, "abc"}, {"a*bcd", 0, false, "bcd"}, {".*ab.*cd", 0, false, "cd"}, {"(ab)*c", 0, false, "c"},
        {"x|y", 0, false, ""},      {"a?bc", 0, false, ""},     {"[ab]c", 0, false, ""},      {"b+c", 0, false, "c"},
        {"c|^a", 0, false, ""},
    };
    // Some subjects contain the required literal and still do not match, such as "zzabzzcd" for
    // "b+c": the c is there, but not after a b. A shortcut may only rule subjects out, never
    // decide a match.
    const std::vector<std::string> subjects = {"",         "abc", "xabcabc", "aabcd",    "abab c", "ababc",
                                               "cd ab cd", "bc",  "y",       "zzabzzcd", "abd",    "bbbc"};
    for (const ShortcutCase& c : cases) {
        CRegexMatcher matcher;
        ASSERT_TRUE(matcher.Compile(c.pattern)) << c.pattern;
        EXPECT_EQ(matcher.StartChar(), c.startChar) << c.pattern;
        EXPECT_EQ(matcher.IsAnchored(), c.anchored) << c.pattern;
        EXPECT_EQ(matcher.RequiredLiteral(), c.required) << c.pattern;
        for (const std::string& subject : subjects) {
            int plainOffset = -1;
            int plainLength = -1;
            // Goes up to and including the end of the subject, where an empty match is still
            // possible. For "abc" in "xabcabc", offset 0 fails and offset 1 gives length 3, which
            // ends the loop. Without a match, plainLength keeps the -1 of the last attempt.
            for (std::size_t offset = 0; offset <= subject.size() && plainOffset < 0; ++offset) {
                plainLength = matcher.MatchAt(subject, offset);
                if (plainLength >= 0) plainOffset = static_cast<int>(offset);
            }
            EXPECT_EQ(matcher.Find(subject.c_str()), plainOffset) << c.pattern << " / " << subject;
            EXPECT_EQ(matcher.MatchLength(), plainLength) << c.pattern << " / " << subject;
        }
    }
}

TEST(RegexMatcherTest, NothingCompiledFindsNothing) {
    CRegexMatcher matcher;
    EXPECT_FALSE(matcher.IsCompiled());
    EXPECT_EQ(matcher.Find("abc"), -1);

    // A null pattern is refused and changes nothing: the matcher stays as it was, uncompiled here
    // and with the program for "b" further down.
    EXPECT_FALSE(matcher.Compile(nullptr));
    EXPECT_FALSE(matcher.IsCompiled());

    ASSERT_TRUE(matcher.Compile("b"));
    EXPECT_EQ(matcher.Find(nullptr), -1);
    EXPECT_FALSE(matcher.Compile(nullptr));  // keeps the last program
    EXPECT_EQ(matcher.Find("abc"), 1);

    // A failed compile leaves no program behind: no stale matches.
    EXPECT_FALSE(matcher.Compile("b("));
    // Still true although no program is left, so IsCompiled cannot tell whether the last Compile
    // succeeded; its return value and LastError can.
    EXPECT_TRUE(matcher.IsCompiled());
    EXPECT_EQ(matcher.Find("abc"), -1);
}

// Nested choices over a long run would take exponential time without remembering explored
// positions; long subjects would overflow a recursive matcher's stack.
TEST(RegexMatcherTest, StaysFastAndSafeOnHardInput) {
    CRegexMatcher matcher;
    // A run of 80 a's splits into pieces of one and two in about 3.8 * 10^16 ways, and the d at
    // the end makes each of them fail. Only remembering positions already tried lets the search
    // finish.
    ASSERT_TRUE(matcher.Compile("(a|aa)+[bc]"));
    const std::string run(80, 'a');
    EXPECT_EQ(matcher.Find((run + "d").c_str()), -1);
    EXPECT_EQ(matcher.Find((run + "c").c_str()), 0);
    EXPECT_EQ(matcher.MatchLength(), 81);

    std::string pairs;
    for (int i = 0; i < 500000; ++i) pairs += "ab";
    ASSERT_TRUE(matcher.Compile("(ab)*c"));
    EXPECT_EQ(matcher.Find((pairs + "c").c_str()), 0);
    // One million characters from the pairs and one for the c.
    EXPECT_EQ(matcher.MatchLength(), 1000001);
    EXPECT_EQ(matcher.Find(pairs.c_str()), -1);
    // The $ can only be settled at the far end, so the group has to go round 500000 times within
    // one match.
    ASSERT_TRUE(matcher.Compile("x(ab)*$"));
    EXPECT_EQ(matcher.Find(("x" + pairs).c_str()), 0);
}

// A poll asked during long searches: continuing changes no result, stopping ends the search at once
// with no match, and the next Find runs afresh.
TEST(RegexMatcherTest, APollIsAskedDuringLongSearchesAndCanStopThem) {
    std::string repeats;
    for (int i = 0; i < 50; ++i) repeats += ".*";
    // The b is written as a set on purpose: a plain literal b would be one that every match needs,
    // and a title without it could be turned down before the long search begins.
    const std::string hard = repeats + "[b]", title(120, 'a');
    int polls = 0;
    bool keepGoing = true;
    CRegexMatcher matcher;
    // Both captured variables are declared before the matcher, so they outlive the poll. It is set
    // once and stays in force through every later Compile.
    matcher.SetPoll([&] {
        ++polls;
        return keepGoing;
    });
    const struct {
        std::string pattern, subject;
        int offset;
    } cases[] = {{hard, title, -1}, {hard, title + "b", 0}, {"(a|aa)+[bc]", std::string(80, 'a') + "c", 0}};
    // The same search runs with and without a poll, so a difference in offset or length can only
    // come from the polling.
    for (const auto& c : cases) {
        CRegexMatcher plain;
        ASSERT_TRUE(plain.Compile(c.pattern.c_str()) && matcher.Compile(c.pattern.c_str()));
        EXPECT_EQ(plain.Find(c.subject.c_str()), c.offset) << c.pattern;
        EXPECT_EQ(matcher.Find(c.subject.c_str()), c.offset) << c.pattern;
        EXPECT_EQ(matcher.MatchLength(), plain.MatchLength()) << c.pattern;
        EXPECT_FALSE(matcher.Stopped());
    }
    // Proves that these searches were long enough to be polled at all; how often is left open.
    EXPECT_GT(polls, 0);

    ASSERT_TRUE(matcher.Compile(hard.c_str()));
    // Each .* first takes all it can, so [b] fits only after all fifty have shrunk to nothing. The
    // match is then the b at offset 0.
    const std::string late = "b" + title;  // matches, after long backtracking
    keepGoing = false;
    polls = 0;
    EXPECT_EQ(matcher.Find(late.c_str()), -1);
    // Find returns -1 both for a stopped search and for one without a match; Stopped is what tells
    // them apart.
    EXPECT_TRUE(matcher.Stopped());
    // After the first refusal the poll must not be asked again.
    EXPECT_EQ(polls, 1);
    keepGoing = true;
    // The poll's refusal belongs to the search it ended: the same program finds its match now,
    // without being compiled again.
    EXPECT_EQ(matcher.Find(late.c_str()), 0);
    EXPECT_FALSE(matcher.Stopped());
}

// Hands out memory until told to stop, then fails like an exhausted heap.
class FailingMemory : public std::pmr::memory_resource {
public:
    // Can be switched at any time; it affects new requests only.
    bool exhausted = false;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (exhausted) throw std::bad_alloc();
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    // Works even while exhausted is set, because the matcher still has to give back its blocks
    // when it is destroyed in that state.
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    // Each instance has its own flag, so two of them never count as interchangeable.
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

TEST(RegexMatcherTest, ReportsExhaustedMemoryWithItsMessage) {
    std::vector<std::string> shown;
    auto sink = [&](const char* text) { shown.emplace_back(text); };

    // Declared before the matchers that draw on it, so it is destroyed after them.
    FailingMemory memory;
    memory.exhausted = true;
    // The memory already fails at this point, so the constructor must get by without it; the
    // failure is reported by Compile.
    CRegexMatcher noRoom(sink, &memory);
    EXPECT_FALSE(noRoom.Compile("a*b"));
    EXPECT_EQ(noRoom.Find("ab"), -1);
    // Exactly one message: the Find after the failed Compile returns -1 without adding another.
    EXPECT_EQ(shown, std::vector<std::string>{"Error when init the regular expression!"});

    shown.clear();
    memory.exhausted = false;
    CRegexMatcher matcher(sink, &memory);
    ASSERT_TRUE(matcher.Compile("a*b"));
    // Switched only after Compile, so the program exists and the failure comes from the memory
    // Find asks for while searching.
    memory.exhausted = true;
    // The subject contains the b that the pattern needs, so it cannot be ruled out before any
    // memory is requested.
    EXPECT_EQ(matcher.Find("aab"), -1);
    EXPECT_EQ(shown, std::vector<std::string>{"Error when searching for regular expression!"});

    // Syntax errors are the caller's to report.
    shown.clear();
    memory.exhausted = false;
    // The sink hears of memory failures only; a syntax error shows in the return value and
    // LastError.
    EXPECT_FALSE(matcher.Compile("a**"));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace vantrel

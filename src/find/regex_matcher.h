#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

// A small backtracking matcher for file-title patterns: ^ $ . [set] [^set] ( ) | ? + * and \c.
// Compile turns a pattern into a compact node program; Find returns the offset of the leftmost
// match. Matching is case-sensitive on 8-bit text.
//
// Program layout: each node is one kind byte and a signed 16-bit little-endian link (distance to
// the next node, 0 = none, counted backwards for LoopBack), then an operand for some kinds: a
// zero-terminated byte string for Literal, InSet and NotInSet; the following node for RepeatStar,
// RepeatPlus and Alternative.
class CRegexMatcher {
public:
    enum NodeKind : std::uint8_t {
        End = 0,
        AtStart = 1,
        AtEnd = 2,
        AnyChar = 3,
        InSet = 4,
        NotInSet = 5,
        Alternative = 6,
        LoopBack = 7,
        Literal = 8,
        Empty = 9,
        RepeatStar = 10,
        RepeatPlus = 11,
        GroupOpen = 20,   // + group number 1..9
        GroupClose = 30,  // + group number 1..9
    };

    // Why the last Compile failed.
    enum class Error {
        None,
        TooManyGroups,
        MissingCloseParen,
        UnmatchedCloseParen,
        RepeatOfEmpty,
        RepeatAfterRepeat,
        NothingToRepeat,
        UnterminatedSet,
        ReversedRange,
        TrailingBackslash,
        ProgramTooLarge,
        OutOfMemory,
    };

    // Receives the text of an unexpected failure (memory exhausted and the like) so the caller can
    // show it to the user; syntax errors are never reported through it.
    using MessageSink = std::function<void(const char* text)>;

    static constexpr const char* kCompileFailedText = "Error when init the regular expression!";
    static constexpr const char* kSearchFailedText = "Error when searching for regular expression!";

    // Asked every PollSteps steps of a search; false stops it (Find then returns -1 and Stopped()
    // is true), so a caller can keep a window alive and cancel a search that takes long.
    using Poll = std::function<bool()>;
    static constexpr unsigned PollSteps = 4096;

    // memory serves the program and the search's work space; tests pass one that runs out.
    explicit CRegexMatcher(MessageSink showMessage = {},
                           std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    // Compiles a zero-terminated pattern. A null pattern fails and changes nothing; any other
    // failure leaves no program, so Find returns -1 until a later Compile succeeds.
    bool Compile(const char* pattern);

    // Offset of the leftmost match in a zero-terminated subject, or -1 (no match, null subject,
    // nothing compiled, or an unexpected failure, which is reported to the message sink).
    int Find(const char* subject);

    // Length of the match the last successful Find found.
    int MatchLength() const { return matchLength; }

    void SetPoll(Poll newPoll) { poll = std::move(newPoll); }
    // The last Find was stopped by the poll; what it returned says nothing about a match.
    bool Stopped() const { return stopped; }

    // Tries a match starting exactly at offset (0 .. subject.size()); returns its length or -1.
    // Find is this tried at the offsets its shortcuts allow.
    int MatchAt(std::string_view subject, std::size_t offset);

    // A short description of an Error.
    static const char* ErrorText(Error error);

    bool IsCompiled() const { return compiled; }
    Error LastError() const { return lastError; }
    std::span<const std::uint8_t> Program() const { return program; }
    // Every match begins with this character; 0 = not known.
    char StartChar() const { return startChar; }
    // The pattern can only match at offset 0.
    bool IsAnchored() const { return anchored; }
    // A literal every match contains; empty = none.
    std::string_view RequiredLiteral() const;

private:
    class Compiler;
    class Search;

    bool CompileOrThrow(const char* pattern);
    void Examine(unsigned flags);
    void Clear();

    MessageSink showMessage;
    std::pmr::memory_resource* memory;
    bool compiled = false;
    std::pmr::vector<std::uint8_t> program;
    // Offsets of the nodes where the search has to choose (multi-choice Alternative, repeats), in
    // program order; the search remembers which of them failed at which position.
    std::pmr::vector<std::uint32_t> choiceNodes;
    char startChar = 0;
    bool anchored = false;
    std::size_t requiredOffset = 0;  // operand offset in program
    std::size_t requiredLength = 0;  // 0 = none
    Error lastError = Error::None;
    int matchLength = -1;
    Poll poll;
    bool stopped = false;
};

}  // namespace vantrel

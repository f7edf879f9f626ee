/*
 * Compiles a pattern into a byte program of linked nodes and searches text with it by
 * backtracking. Compile parses the pattern twice with Compiler, once to size the program and once
 * to write it, then Examine derives the choice nodes and the hints about where a match can be.
 * Find uses those hints to skip hopeless offsets and hands the others to one Search, which walks
 * the links and keeps untried choices on its own stack. Program, choice nodes and hints belong
 * together: Clear resets them all, and a search needs a successful Compile first.
 */
#include "find/regex_matcher.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vantrel {

namespace {

// A node is a kind byte and a two-byte link, low byte first; Literal and set nodes are followed by
// a zero-terminated operand string. The pattern "ab" becomes Alternative at 0, Literal at 3 with
// its operand at 6 to 8, and End at 9: 12 bytes.
constexpr std::size_t kNodeSize = 3;
// Groups use the kinds GroupOpen + 1 to GroupOpen + 9 and the same range above GroupClose, so
// Step's range check on kinds depends on this limit.
constexpr int kMaxGroups = 9;
// ReadLink reads a link back as a signed 16-bit number, so a longer distance would turn negative.
constexpr int kMaxLink = 32767;
// The characters that end a run of ordinary text in Atom. "]" and "-" are not among them, so
// outside brackets both are plain characters.
constexpr const char* kMeta = "^$.[()|?+*\\";
// Above this many remembered (node, position) pairs the search runs without remembering; results
// stay the same, only pathological patterns get slower.
constexpr std::size_t kMaxMemoBits = std::size_t{1} << 28;

// Properties every parsed sub-pattern carries.
constexpr unsigned kNonEmpty = 1;      // can never match the empty string
constexpr unsigned kSingle = 2;        // always matches exactly one character
constexpr unsigned kStartsRepeat = 4;  // begins with a * or + piece

bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?'; }

bool HasOperandString(std::uint8_t kind) {
    return kind == CRegexMatcher::Literal || kind == CRegexMatcher::InSet || kind == CRegexMatcher::NotInSet;
}

int ReadLink(const std::uint8_t* node) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(node[1] | (node[2] << 8)));
}

// "No node / no offset".
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The node a link leads to, or kNone when the link is 0 or leads outside the program.
std::size_t NextNode(std::span<const std::uint8_t> code, std::size_t node) {
    if (node >= code.size() || code.size() - node < kNodeSize) return kNone;
    const int link = ReadLink(code.data() + node);
    if (link == 0) return kNone;
    // Links store a positive distance; only LoopBack counts it backwards, which lets a loop return
    // to a node written earlier.
    const std::ptrdiff_t distance = code[node] == CRegexMatcher::LoopBack ? -link : link;
    const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(node) + distance;
    if (next < 0 || static_cast<std::size_t>(next) >= code.size()) return kNone;
    return static_cast<std::size_t>(next);
}

// Length of the zero-terminated operand of the node, or kNone when it runs off the program.
std::size_t OperandLength(std::span<const std::uint8_t> code, std::size_t node) {
    const std::size_t start = node + kNodeSize;
    if (start >= code.size()) return kNone;
    const void* zero = std::memchr(code.data() + start, 0, code.size() - start);
    if (!zero) return kNone;
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (code.data() + start));
}

}  // namespace

// Recursive-descent parser. Run once with no buffer to count the program's size, then again with
// a zero-filled buffer of exactly that size to emit the nodes.
class CRegexMatcher::Compiler {
public:
    // In the counting run `code` is empty and nothing is written, yet Node, Byte and Insert still
    // advance size, so both runs compute the same offsets.
    Compiler(const char* pattern, std::span<std::uint8_t> code, bool emitting)
        : p(pattern), code(code), emitting(emitting) {}

    // Parses the whole pattern; on success returns true and the top level's properties.
    bool Run(unsigned& flags) { return Expression(false, flags) != kNone && error == Error::None; }

    Error Failure() const { return error; }
    std::size_t Size() const { return size; }

private:
    // Records only the first error; the kNone it returns is handed up through Atom, Piece, Branch
    // and Expression. Tail has no result to return, so Expression and Piece test `error` as well.
    std::size_t Fail(Error why) {
        if (error == Error::None) error = why;
        return kNone;
    }

    std::size_t Node(std::uint8_t kind) {
        const std::size_t at = size;
        if (emitting && at + kNodeSize <= code.size()) code[at] = kind;  // link stays 0
        size += kNodeSize;
        return at;
    }

    void Byte(std::uint8_t value) {
        if (emitting && size < code.size()) code[size] = value;
        ++size;
    }

    // Puts a node in front of the operand at `at`, moving the operand three bytes up.
    void Insert(std::uint8_t kind, std::size_t at) {
        // Relative links inside the operand stay right because the whole operand moves together.
        // This works only while the operand is the last thing written and nothing outside links to
        // it yet.
        if (emitting && size + kNodeSize <= code.size() && at <= size) {
            std::memmove(code.data() + at + kNodeSize, code.data() + at, size - at);
            code[at] = kind;
            // The move leaves old operand bytes here, so the link must be zeroed by hand.
            code[at + 1] = 0;
            code[at + 2] = 0;
        }
        size += kNodeSize;
    }

    // Links the last node of the chain starting at `chain` to `target`.
    void Tail(std::size_t chain, std::size_t target) {
        // Links exist only in the emitting run, so ProgramTooLarge can first appear there.
        if (!emitting || error != Error::None) return;
        std::size_t scan = chain;
        for (std::size_t next = NextNode(code, scan); next != kNone; next = NextNode(code, scan)) scan = next;
        if (scan + kNodeSize > code.size()) return;
        // A LoopBack's target lies before it, so the subtraction is turned round to keep the
        // stored distance positive; NextNode turns it back.
        const bool backwards = code[scan] == LoopBack;
        const std::ptrdiff_t distance = backwards
                                            ? static_cast<std::ptrdiff_t>(scan) - static_cast<std::ptrdiff_t>(target)
                                            : static_cast<std::ptrdiff_t>(target) - static_cast<std::ptrdiff_t>(scan);
        if (distance <= 0 || distance > kMaxLink) {
            Fail(Error::ProgramTooLarge);
            return;
        }
        code[scan + 1] = static_cast<std::uint8_t>(distance & 0xFF);
        code[scan + 2] = static_cast<std::uint8_t>(distance >> 8);
    }

    // Links the choice of an Alternative node to `target`; other nodes are left alone.
    void ChoiceTail(std::size_t node, std::size_t target) {
        if (!emitting || node + kNodeSize > code.size() || code[node] != Alternative) return;
        Tail(node + kNodeSize, target);
    }

    // Alternatives separated by '|', at the top level or inside parentheses.
    std::size_t Expression(bool group, unsigned& flags) {
        // Starts as nonempty and loses that when one alternative can match nothing; one
        // alternative starting with a repeat marks the whole expression. For "a|b*" the result is
        // kStartsRepeat alone.
        flags = kNonEmpty;
        std::size_t first = kNone;
        int number = 0;
        if (group) {
            if (groups >= kMaxGroups) return Fail(Error::TooManyGroups);
            number = ++groups;
            first = Node(static_cast<std::uint8_t>(GroupOpen + number));
        }
        for (bool more = true; more;) {
            unsigned choice = 0;
            const std::size_t alternative = Branch(choice);
            if (alternative == kNone) return kNone;
            // At the top level the chain starts with the first alternative; in a group it starts
            // with GroupOpen, so entering the group leads to its first alternative.
            if (first == kNone)
                first = alternative;
            else
                Tail(first, alternative);
            if (!(choice & kNonEmpty)) flags &= ~kNonEmpty;
            flags |= choice & kStartsRepeat;
            more = *p == '|';
            if (more) ++p;
        }
        const std::size_t closing = Node(static_cast<std::uint8_t>(group ? GroupClose + number : End));
        // This links the last alternative to the closing node; the loop below does the same for
        // the end of each choice, so that whichever choice matched goes on at the closing node.
        // For "ab" that makes the links of nodes 0 and 3 equal to 9 and 6.
        Tail(first, closing);
        if (emitting) {
            for (std::size_t node = first; node != kNone; node = NextNode(code, node)) ChoiceTail(node, closing);
        }
        if (group) {
            if (*p != ')') return Fail(Error::MissingCloseParen);
            ++p;
        } else if (*p != '\0') {
            return Fail(Error::UnmatchedCloseParen);  // only ')' stops a top-level alternative
        }
        return error == Error::None ? first : kNone;
    }

    // One alternative: an Alternative node followed by its pieces.
    std::size_t Branch(unsigned& flags) {
        // One piece that must consume a character makes the alternative nonempty, while
        // kStartsRepeat comes from the first piece only. kSingle is dropped, so "(a)" does not
        // count as a single character and "(a)*" takes the general loop.
        flags = 0;
        const std::size_t node = Node(Alternative);
        std::size_t chain = kNone;
        while (*p != '\0' && *p != '|' && *p != ')') {
            unsigned pieceFlags = 0;
            const std::size_t latest = Piece(pieceFlags);
            if (latest == kNone) return kNone;
            flags |= pieceFlags & kNonEmpty;
            if (chain == kNone)
                flags |= pieceFlags & kStartsRepeat;
            else
                Tail(chain, latest);
            chain = latest;
        }
        // An alternative needs something to step onto: an empty pattern becomes Alternative, Empty
        // and End, 9 bytes.
        if (chain == kNone) Node(Empty);
        return node;
    }

    // An atom with an optional *, + or ?.
    std::size_t Piece(unsigned& flags) {
        unsigned atomFlags = 0;
        const std::size_t atom = Atom(atomFlags);
        if (atom == kNone) return kNone;
        const char op = *p;
        if (!IsRepeatOp(op)) {
            flags = atomFlags;
            return atom;
        }
        // Each turn of a loop must consume something, or it could go round forever at the same
        // position. "(a*)*" and "^*" are refused; "(a*)?" is accepted because it runs at most
        // once.
        if (!(atomFlags & kNonEmpty) && op != '?') return Fail(Error::RepeatOfEmpty);
        const bool single = atomFlags & kSingle;
        // A one-character atom needs no loop in the program: it stays right behind the repeat
        // node, with its own link 0, and Search counts it there.
        if (op == '*' && single) {
            Insert(RepeatStar, atom);
        } else if (op == '*') {
            // Alternative(atom, LoopBack to itself) | Alternative(Empty)
            Insert(Alternative, atom);
            // The end of the atom leads to LoopBack; the next call walks on to that LoopBack and
            // points it back at `atom`, so each turn chooses again between another turn and Empty.
            ChoiceTail(atom, Node(LoopBack));
            ChoiceTail(atom, atom);
            Tail(atom, Node(Alternative));
            Tail(atom, Node(Empty));
        } else if (op == '+' && single) {
            Insert(RepeatPlus, atom);
        } else if (op == '+') {
            // atom, then Alternative(LoopBack to atom) | Alternative(Empty)
            const std::size_t again = Node(Alternative);
            Tail(atom, again);
            Tail(Node(LoopBack), atom);
            Tail(again, Node(Alternative));
            Tail(atom, Node(Empty));
        } else {
            // Alternative(atom) | Alternative(Empty), both leading to what follows
            Insert(Alternative, atom);
            Tail(atom, Node(Alternative));
            const std::size_t empty = Node(Empty);
            Tail(atom, empty);
            // Without this link a matched atom would have no way past the empty alternative.
            ChoiceTail(atom, empty);
        }
        flags = op == '*' ? kStartsRepeat : op == '+' ? kStartsRepeat | kNonEmpty : 0;
        ++p;
        if (IsRepeatOp(*p)) return Fail(Error::RepeatAfterRepeat);
        return error == Error::None ? atom : kNone;
    }

    std::size_t Atom(unsigned& flags) {
        flags = 0;
        switch (*p) {
            case '^': ++p; return Node(AtStart);
            case '$': ++p; return Node(AtEnd);
            case '.':
                ++p;
                flags = kNonEmpty | kSingle;
                return Node(AnyChar);
            case '[':
                ++p;
                flags = kNonEmpty | kSingle;
                return Set();
            case '(': {
                ++p;
                unsigned groupFlags = 0;
                const std::size_t node = Expression(true, groupFlags);
                flags = groupFlags & (kNonEmpty | kStartsRepeat);
                return node;
            }
            case '\\': {
                ++p;
                if (*p == '\0') return Fail(Error::TrailingBackslash);
                const std::size_t node = Node(Literal);
                // The character after a backslash is taken literally, whatever it is: "\d" matches
                // the letter d.
                Byte(static_cast<std::uint8_t>(*p++));
                Byte(0);
                flags = kNonEmpty | kSingle;
                return node;
            }
            case '?':
            case '+':
            case '*':
            case '|':  // Branch never calls Atom on '|', ')' or the end; kept for safety
            case ')':
            case '\0': return Fail(Error::NothingToRepeat);
            default: break;
        }
        std::size_t length = std::strcspn(p, kMeta);
        // "abc*" repeats only the c: leave it for the next atom.
        if (length > 1 && IsRepeatOp(p[length])) --length;
        const std::size_t node = Node(Literal);
        for (std::size_t i = 0; i < length; ++i) Byte(static_cast<std::uint8_t>(p[i]));
        Byte(0);
        p += length;
        // Only a one-character run may be repeated as a unit; in "abc*" the first literal is "ab"
        // and the next call gets "c".
        flags = kNonEmpty | (length == 1 ? kSingle : 0);
        return node;
    }

    // After '[': the members up to ']', ranges expanded.
    std::size_t Set() {
        std::uint8_t kind = InSet;
        if (*p == '^') {
            kind = NotInSet;
            ++p;
        }
        const std::size_t node = Node(kind);
        // In first place these two are members, so "[]a]" matches "]" or "a". It also means a set
        // has at least one member, as "[]" alone is unterminated.
        if (*p == ']' || *p == '-') Byte(static_cast<std::uint8_t>(*p++));
        while (*p != '\0' && *p != ']') {
            if (*p != '-') {
                Byte(static_cast<std::uint8_t>(*p++));
                continue;
            }
            ++p;
            if (*p == ']' || *p == '\0') {
                Byte('-');
                continue;
            }
            // Bounds compare as signed bytes; the lower bound is already a member.
            const int low = static_cast<signed char>(p[-2]);
            // After "a" and "-", p[-2] is "a": "[a-d]" has written "a" already and adds b, c and
            // d. Bytes above 127 count as negative, so a range from "z" to 0xE9 compares 122 with
            // -23 and is refused.
            const int high = static_cast<signed char>(*p);
            if (low > high) return Fail(Error::ReversedRange);
            for (int c = low + 1; c <= high; ++c) {
                if (c != 0) Byte(static_cast<std::uint8_t>(c));  // a 0 would cut the member string short
            }
            ++p;
        }
        Byte(0);
        if (*p != ']') return Fail(Error::UnterminatedSet);
        ++p;
        return node;
    }

    const char* p;
    std::span<std::uint8_t> code;
    bool emitting;
    std::size_t size = 0;
    int groups = 0;
    Error error = Error::None;
};

// One search over one subject. Remembers the (choice node, position) pairs it has already
// explored: the rest of the program from a node at a position either matches or not, whatever led
// there, so a second visit can only fail. This keeps nested repeats from exploding, and the
// backtracking stack lives on the heap, so long subjects cannot overflow the call stack.
class CRegexMatcher::Search {
public:
    Search(std::span<const std::uint8_t> code, std::span<const std::uint32_t> choiceNodes, std::string_view subject,
           std::pmr::memory_resource* memory, const Poll* poll = nullptr)
        : code(code), choiceNodes(choiceNodes), subject(subject), memo(memory), stack(memory), poll(poll) {
        const std::size_t positions = subject.size() + 1;
        // Dividing instead of multiplying keeps the test itself from overflowing. The limit of
        // 2^28 bits is 32 MiB.
        if (!choiceNodes.empty() && positions <= kMaxMemoBits / choiceNodes.size()) {
            // One bit per pair, rounded up to whole words: 3 choice nodes and 10 characters need
            // 33 bits, one word.
            memo.assign((choiceNodes.size() * positions + 63) / 64, 0);
        }
    }

    // Length of the match starting at offset, or -1 (also when the poll stopped the search).
    std::ptrdiff_t MatchAt(std::size_t offset) {
        // Only the stack starts afresh. The memo stays valid from one offset to the next, since
        // what failed from a node at a position fails there for any starting offset.
        stack.clear();
        std::size_t node = 0;
        std::size_t pos = offset;
        for (;;) {
            if (poll && *poll && ++steps == PollSteps) {
                steps = 0;
                if (!(*poll)()) {
                    stopped = true;
                    return -1;
                }
            }
            // The first route to reach End wins, which need not be the longest: "a|ab" on "ab"
            // gives length 1.
            if (node < code.size() && code[node] == End) return static_cast<std::ptrdiff_t>(pos - offset);
            // A failing Step may already have advanced pos; Backtrack overwrites both node and
            // pos.
            if (!Step(node, pos) && !Backtrack(node, pos)) return -1;
        }
    }

    bool Stopped() const { return stopped; }

private:
    enum class FrameKind : std::uint8_t { Alternatives, Repeat };
    struct Frame {
        FrameKind kind;
        std::size_t node;   // the next Alternative to try, or the repeat node
        std::size_t pos;    // where the choice started
        std::size_t count;  // repeat: characters taken by the current try
    };

    unsigned char At(std::size_t pos) const {
        // Yields 0 past the end, which equals no literal byte because pattern bytes are nonzero;
        // PickCount relies on it for its lookahead.
        return pos < subject.size() ? static_cast<unsigned char>(subject[pos]) : 0;
    }

    bool IsAlternative(std::size_t node) const { return node != kNone && code[node] == Alternative; }

    // Marks (node, pos) as explored; false when it already was.
    bool FirstVisit(std::size_t node, std::size_t pos) {
        if (memo.empty()) return true;
        const auto it = std::lower_bound(choiceNodes.begin(), choiceNodes.end(), node);
        if (it == choiceNodes.end() || *it != node) return true;
        // Each node owns a row of subject.size() + 1 bits: with 10 characters, the third node at
        // position 4 uses bit 2 * 11 + 4 = 26.
        const std::size_t bit = static_cast<std::size_t>(it - choiceNodes.begin()) * (subject.size() + 1) + pos;
        std::uint64_t& word = memo[bit / 64];
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        if (word & mask) return false;
        word |= mask;
        return true;
    }

    bool InOperand(std::size_t node, unsigned char c) const {
        const std::size_t length = OperandLength(code, node);
        // A zero byte in the subject is never a member, so NotInSet accepts it.
        return length != kNone && c != 0 && std::memchr(code.data() + node + kNodeSize, c, length) != nullptr;
    }

    // How many characters from pos the single-character node matches in a row.
    std::size_t Count(std::size_t node, std::size_t pos) const {
        if (node + kNodeSize > code.size()) return 0;
        std::size_t end = pos;
        switch (code[node]) {
            case AnyChar: return subject.size() - pos;
            case Literal: {
                if (OperandLength(code, node) == kNone) return 0;
                // The first byte is enough: Piece puts a repeat in front of one-character literals
                // only.
                const unsigned char c = code[node + kNodeSize];
                while (end < subject.size() && At(end) == c) ++end;
                break;
            }
            case InSet:
                while (end < subject.size() && InOperand(node, At(end))) ++end;
                break;
            case NotInSet:
                while (end < subject.size() && !InOperand(node, At(end))) ++end;
                break;
            default: break;
        }
        return end - pos;
    }

    // The largest count from `count` down to the repeat's minimum after which the next node can
    // start, or kNone.
    std::size_t PickCount(std::size_t repeat, std::size_t start, std::size_t count) const {
        const std::size_t minimum = code[repeat] == RepeatPlus ? 1 : 0;
        const std::size_t next = NextNode(code, repeat);
        int lookahead = -1;
        if (next != kNone && code[next] == Literal && OperandLength(code, next) != kNone &&
            OperandLength(code, next) > 0)
            lookahead = code[next + kNodeSize];
        // Going from many to few makes repeats greedy. For "a*ab" on "aaab" the count is 3;
        // position 3 holds "b", so 3 is skipped, and position 2 holds "a", so 2 is returned and
        // "ab" then matches.
        for (std::size_t k = count;; --k) {
            if (k < minimum) return kNone;
            if (lookahead < 0 || At(start + k) == lookahead) return k;
            if (k == 0) return kNone;
        }
    }

    // Matches the node at pos and moves on to the node that follows; false on failure.
    bool Step(std::size_t& node, std::size_t& pos) {
        if (node >= code.size() || code.size() - node < kNodeSize) return false;
        const std::uint8_t kind = code[node];
        switch (kind) {
            case AtStart:
                if (pos != 0) return false;
                break;
            case AtEnd:
                if (pos != subject.size()) return false;
                break;
            case AnyChar:
                if (pos >= subject.size()) return false;
                ++pos;
                break;
            case InSet:
            case NotInSet:
                if (pos >= subject.size() || InOperand(node, At(pos)) != (kind == InSet)) return false;
                ++pos;
                break;
            case Literal: {
                const std::size_t length = OperandLength(code, node);
                if (length == kNone || length > subject.size() - pos ||
                    std::memcmp(code.data() + node + kNodeSize, subject.data() + pos, length) != 0)
                    return false;
                pos += length;
                break;
            }
            case Alternative: {
                const std::size_t next = NextNode(code, node);
                if (IsAlternative(next)) {
                    if (!FirstVisit(node, pos)) return false;
                    stack.push_back({FrameKind::Alternatives, next, pos, 0});
                }
                node += kNodeSize;  // the choice
                return true;
            }
            case RepeatStar:
            case RepeatPlus: {
                if (!FirstVisit(node, pos)) return false;
                // Takes as many characters as it can at once and leaves a frame from which
                // Backtrack tries fewer.
                const std::size_t count = PickCount(node, pos, Count(node + kNodeSize, pos));
                const std::size_t next = NextNode(code, node);
                if (count == kNone || next == kNone) return false;
                stack.push_back({FrameKind::Repeat, node, pos, count});
                node = next;
                pos += count;
                return true;
            }
            case Empty:
            case LoopBack: break;
            default:
                if ((kind > GroupOpen && kind <= GroupOpen + kMaxGroups) ||
                    (kind > GroupClose && kind <= GroupClose + kMaxGroups))
                    break;
                return false;  // unknown node
        }
        const std::size_t next = NextNode(code, node);
        if (next == kNone) return false;
        node = next;
        return true;
    }

    // Resumes the latest choice that has options left; false when none has.
    bool Backtrack(std::size_t& node, std::size_t& pos) {
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.kind == FrameKind::Alternatives) {
                const std::size_t alternative = frame.node;
                node = alternative + kNodeSize;
                pos = frame.pos;
                const std::size_t next = NextNode(code, alternative);
                if (IsAlternative(next))
                    frame.node = next;
                else
                    stack.pop_back();
                return true;
            }
            // Resumes one below the last try; a count of 0 has nothing below it and would wrap
            // round.
            const std::size_t count = frame.count == 0 ? kNone : PickCount(frame.node, frame.pos, frame.count - 1);
            if (count == kNone) {
                stack.pop_back();
                continue;
            }
            frame.count = count;
            node = NextNode(code, frame.node);
            pos = frame.pos + count;
            return true;
        }
        return false;
    }

    std::span<const std::uint8_t> code;
    std::span<const std::uint32_t> choiceNodes;
    std::string_view subject;
    std::pmr::vector<std::uint64_t> memo;
    std::pmr::vector<Frame> stack;
    const Poll* poll;
    unsigned steps = 0;
    bool stopped = false;
};

CRegexMatcher::CRegexMatcher(MessageSink showMessage, std::pmr::memory_resource* memory)
    : showMessage(std::move(showMessage)), memory(memory), program(memory), choiceNodes(memory) {}

const char* CRegexMatcher::ErrorText(Error error) {
    switch (error) {
        case Error::None: return "";
        case Error::TooManyGroups: return "More than 9 groups";
        case Error::MissingCloseParen: return "Missing )";
        case Error::UnmatchedCloseParen: return ") without (";
        case Error::RepeatOfEmpty: return "* or + applied to something that can match nothing";
        case Error::RepeatAfterRepeat: return "Two of * + ? in a row";
        case Error::NothingToRepeat: return "* + ? with nothing before it";
        case Error::UnterminatedSet: return "Missing ] after [";
        case Error::ReversedRange: return "Range in [] runs backwards";
        case Error::TrailingBackslash: return "\\ at the end of the pattern";
        case Error::ProgramTooLarge: return "Pattern too long";
        case Error::OutOfMemory: return kCompileFailedText;
    }
    return "";
}

// The view points into program, so it is valid only until the next Compile or Clear.
std::string_view CRegexMatcher::RequiredLiteral() const {
    if (requiredLength == 0) return {};
    return {reinterpret_cast<const char*>(program.data() + requiredOffset), requiredLength};
}

void CRegexMatcher::Clear() {
    // Swapping with an empty vector frees the storage, which clear() would keep. The swap needs
    // equal allocators, hence the same memory resource.
    std::pmr::vector<std::uint8_t>(memory).swap(program);
    std::pmr::vector<std::uint32_t>(memory).swap(choiceNodes);
    startChar = 0;
    anchored = false;
    requiredOffset = 0;
    requiredLength = 0;
}

bool CRegexMatcher::Compile(const char* pattern) {
    // A null pattern leaves the earlier program and error in place.
    if (!pattern) return false;
    compiled = true;
    matchLength = -1;
    try {
        return CompileOrThrow(pattern);
    } catch (...) {
        // Any exception ends up here and is reported as OutOfMemory; Clear drops a partly written
        // program, so Find then sees an empty one.
        Clear();
        lastError = Error::OutOfMemory;
        if (showMessage) showMessage(kCompileFailedText);
        return false;
    }
}

bool CRegexMatcher::CompileOrThrow(const char* pattern) {
    Clear();
    lastError = Error::None;
    unsigned flags = 0;
    Compiler counter(pattern, {}, false);
    if (!counter.Run(flags)) {
        lastError = counter.Failure();
        return false;
    }
    // Zero-filled, because Node writes only the kind and a link must read as 0 until Tail sets it.
    program.assign(counter.Size(), 0);
    Compiler emitter(pattern, program, true);
    if (!emitter.Run(flags) || emitter.Size() != program.size()) {
        lastError = emitter.Failure() == Error::None ? Error::ProgramTooLarge : emitter.Failure();
        Clear();
        return false;
    }
    Examine(flags);
    return true;
}

void CRegexMatcher::Examine(unsigned flags) {
    const std::span<const std::uint8_t> code(program);
    // Nodes where the search chooses, in program order.
    for (std::size_t node = 0; node + kNodeSize <= code.size();) {
        // This loop goes node by node through the bytes, not along the links, so it also finds
        // choices nested in groups, and the offsets come out ascending, as the binary search in
        // FirstVisit needs.
        const std::uint8_t kind = code[node];
        if (kind == RepeatStar || kind == RepeatPlus) choiceNodes.push_back(static_cast<std::uint32_t>(node));
        if (kind == Alternative) {
            const std::size_t next = NextNode(code, node);
            if (next != kNone && code[next] == Alternative) choiceNodes.push_back(static_cast<std::uint32_t>(node));
        }
        if (HasOperandString(kind)) {
            const std::size_t length = OperandLength(code, node);
            if (length == kNone) break;
            node += length + 1;
        }
        node += kNodeSize;
    }

    // One top-level alternative: its first node and its literals tell where a match can be.
    const std::size_t afterFirst = NextNode(code, 0);
    // With several alternatives the first one's link leads to another Alternative, not to End; no
    // single first character or literal need then hold for every match, so no hints are set.
    if (afterFirst == kNone || code[afterFirst] != End) return;
    std::size_t node = kNodeSize;
    if (code[node] == Literal) startChar = static_cast<char>(code[node + kNodeSize]);
    if (code[node] == AtStart) anchored = true;
    if (!(flags & kStartsRepeat)) return;
    // An Alternative's link passes over its choice, so this chain visits only literals that every
    // match contains. In ".*ab.cd" both "ab" and "cd" qualify; at equal length the later one,
    // "cd", is kept.
    for (std::size_t steps = 0; node != kNone && steps < code.size(); node = NextNode(code, node), ++steps) {
        if (code[node] != Literal) continue;
        const std::size_t length = OperandLength(code, node);
        if (length != kNone && length >= requiredLength) {
            requiredOffset = node + kNodeSize;
            requiredLength = length;
        }
    }
}

// Tries just the one offset, without polling or changing matchLength, and returns the length or
// -1; 0 is a successful empty match. The size limit keeps the length within int.
int CRegexMatcher::MatchAt(std::string_view subject, std::size_t offset) {
    if (!compiled || program.empty() || offset > subject.size() || subject.size() >= INT_MAX) return -1;
    Search search(program, choiceNodes, subject, memory);
    return static_cast<int>(search.MatchAt(offset));
}

int CRegexMatcher::Find(const char* subject) {
    matchLength = -1;
    stopped = false;
    if (!subject || !compiled || program.empty()) return -1;
    try {
        const std::string_view text(subject);
        if (text.size() >= INT_MAX) return -1;
        if (requiredLength != 0 && text.find(RequiredLiteral()) == std::string_view::npos) return -1;
        // One Search serves all offsets, so its memo carries over from each failed offset to the
        // next.
        Search search(program, choiceNodes, text, memory, &poll);
        // True when the search ends at `offset`: a match there, or the poll stopped it.
        auto endsAt = [&](std::size_t offset) {
            const std::ptrdiff_t length = search.MatchAt(offset);
            stopped = search.Stopped();
            // A stopped search reports true to leave the offset loops, and `result` turns it into
            // -1.
            if (length < 0) return stopped;
            matchLength = static_cast<int>(length);
            return true;
        };
        const auto result = [&](std::size_t offset) { return stopped ? -1 : static_cast<int>(offset); };
        if (anchored) return endsAt(0) ? result(0) : -1;
        if (startChar != 0) {
            if (endsAt(0)) return result(0);
            for (std::size_t at = text.find(startChar, 1); at != std::string_view::npos;
                 at = text.find(startChar, at + 1))
                if (endsAt(at)) return result(at);
            return -1;
        }
        // The end itself is an offset too: "$" on "abc" matches at 3 with length 0.
        for (std::size_t offset = 0; offset <= text.size(); ++offset)
            if (endsAt(offset)) return result(offset);
        return -1;
    } catch (...) {
        matchLength = -1;
        if (showMessage) showMessage(kSearchFailedText);
        return -1;
    }
}

}  // namespace vantrel

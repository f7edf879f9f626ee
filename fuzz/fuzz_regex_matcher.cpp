// Pattern compile and search over (pattern, subject) pairs: input = pattern, a NUL byte, subject.
// Both are copied into buffers of their exact size, so a read past either (or past the compiled
// program) is caught by AddressSanitizer. The result must be the leftmost match, inside the subject.
#include "find/regex_matcher.h"
#include "fuzz_support.h"

#include <cstring>
#include <memory>
#include <string_view>

using vantrel::CRegexMatcher;
using vantrel::fuzz::Expect;

namespace {

std::unique_ptr<char[]> CString(const std::uint8_t* data, std::size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    if (size) std::memcpy(text.get(), data, size);
    text[size] = '\0';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t patternSize = split ? static_cast<std::size_t>(split - data) : size;
    const std::size_t subjectStart = split ? patternSize + 1 : size;
    const auto pattern = CString(data, patternSize);
    const auto subject = CString(data + subjectStart, size - subjectStart);
    const std::string_view text(subject.get());

    bool reported = false;
    CRegexMatcher matcher([&](const char*) { reported = true; });
    if (!matcher.Compile(pattern.get())) {
        Expect(matcher.Program().empty(), "a failed compile leaves no program");
        Expect(matcher.Find(subject.get()) == -1, "nothing is found after a failed compile");
        Expect(!reported, "a syntax error is not reported as an unexpected failure");
        return 0;
    }
    Expect(!matcher.Program().empty(), "a successful compile leaves a program");

    const int found = matcher.Find(subject.get());
    Expect(!reported, "the search does not fail");
    Expect(found >= -1 && found <= static_cast<int>(text.size()), "the offset lies in the subject");
    if (found >= 0) {
        const int length = matcher.MatchLength();
        Expect(length >= 0 && static_cast<std::size_t>(found) + static_cast<std::size_t>(length) <= text.size(),
               "the match ends inside the subject");
        Expect(matcher.MatchAt(text, static_cast<std::size_t>(found)) == length, "the match is repeatable");
        if (matcher.IsAnchored()) Expect(found == 0, "an anchored pattern matches at offset 0");
        if (matcher.StartChar() != 0 && length > 0)
            Expect(text[static_cast<std::size_t>(found)] == matcher.StartChar(),
                   "the match begins with the start char");
    }
    // No earlier offset matches, whatever the shortcuts skipped; and none at all when -1.
    const std::size_t last = found >= 0 ? static_cast<std::size_t>(found) : text.size() + 1;
    for (std::size_t offset = 0; offset < last && offset <= text.size(); ++offset)
        Expect(matcher.MatchAt(text, offset) < 0, "the match found is the leftmost one");
    return 0;
}

#include "persistence/split_fields.h"

namespace vantrel {

std::vector<std::string> SplitFields(std::string_view line) {
    constexpr char Separator = '@';
    std::vector<std::string> fields;
    if (line.empty()) return fields;

    // The search for the first separator starts at index 1.
    std::size_t begin = 0;
    std::size_t end = line.find(Separator, 1);
    for (;;) {
        if (end == std::string_view::npos) end = line.size();
        fields.emplace_back(line.substr(begin, end - begin));
        if (end == line.size()) break;
        begin = end + 1;
        end = line.find(Separator, begin);
    }
    return fields;
}

}  // namespace vantrel

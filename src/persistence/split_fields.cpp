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

namespace vantrel {

std::vector<std::string> SplitRecord(std::string_view line, const std::function<bool(const std::string&)>& isFile) {
    constexpr std::size_t RecordValues = 11;
    std::vector<std::string> fields = SplitFields(line);
    // A written record ends with "@": its last, empty field is not a value.
    const std::size_t values = fields.size() - (!line.empty() && line.back() == '@' ? 1 : 0);
    if (values <= RecordValues) return fields;

    const std::size_t longest = values - (RecordValues - 1);  // fields that leave ten values
    std::size_t pathFields = longest;
    std::string path = fields[0];  // after the loop: the run of `pathFields` fields
    for (std::size_t count = 1; count < longest; ++count) {
        if (isFile(path)) {
            pathFields = count;
            break;
        }
        path += '@';
        path += fields[count];
    }
    fields.erase(fields.begin() + 1, fields.begin() + static_cast<std::ptrdiff_t>(pathFields));
    fields[0] = std::move(path);
    return fields;
}

}  // namespace vantrel

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Cuts one record line at every "@". An empty line gives no fields; a "@" at index 0 belongs to
// the first field; a line ending in "@" gives a last, empty field, so a written record of 11
// values splits into 12 fields.
std::vector<std::string> SplitFields(std::string_view line);

}  // namespace vantrel

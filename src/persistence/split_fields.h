#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Cuts one record line at every "@". An empty line gives no fields; a "@" at index 0 belongs to
// the first field; a line ending in "@" gives a last, empty field, so a written record of 11
// values splits into 12 fields.
std::vector<std::string> SplitFields(std::string_view line);

}  // namespace vantrel

namespace vantrel {

// Splits a slide show record like SplitFields, then gives a path that itself holds "@" back its
// pieces. A record holds 11 values (the last followed by "@"); when there are more, the leading
// fields are joined again with "@" into the path: the shortest run that `isFile` accepts, else the
// run that leaves exactly the ten values after the path. Records of 11 values or fewer come back as
// SplitFields gives them. A caption holding "@" is still cut at it.
std::vector<std::string> SplitRecord(std::string_view line, const std::function<bool(const std::string&)>& isFile);

}  // namespace vantrel

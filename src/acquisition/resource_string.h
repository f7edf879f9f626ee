#pragma once

#include <QString>

#include <optional>

namespace vantrel {

// A text of the program's string table by its id; none for an unknown id.
std::optional<QString> LoadResourceString(int id);

}  // namespace vantrel

#pragma once

#include "app/command.h"

#include <Qt>

#include <optional>
#include <span>

namespace vantrel {

// Where a key must be: on the numeric pad, off it, or either.
enum class Pad { Any, Only, Never };

// What the modifier keys must be. Ctrl never matters, nor does Shift to `Any`; `Shift` and
// `NoShift` tell the two halves of one key apart. Without Alt, except `Alt`, which needs it.
enum class Held { Any, Shift, NoShift, Alt };

// One row of the main window's key table: the key, where it must be, the modifiers it needs and
// the command it runs.
struct KeyRow {
    int key;
    Pad pad;
    Held held;
    CommandCall call;
};

// The main window's key table, in the order it is searched (the first row that fits counts).
std::span<const KeyRow> KeyRows();

// The command of a key of the main window, from the table; none for a key the table does not hold.
std::optional<CommandCall> LookupKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace vantrel

#pragma once

#include "app/key_map.h"

#include <QKeyCombination>
#include <QString>

#include <vector>

namespace vantrel {

// A key combination and the command it gives.
struct KeyPress {
    QKeyCombination combination;
    CommandCall call;
};

// One line of the key list in the --help text: the keys as the user reads them, what they do, and
// the key combinations with the commands they give, so the list can be checked against the key map.
struct KeyHelp {
    QString keys;
    QString action;
    std::vector<KeyPress> presses;
};

// The main window's keys, in the order the --help text lists them.
std::vector<KeyHelp> KeyHelpRows();

// The text printed by --help, ending with a newline.
QString UsageText();

// The text printed by --version ("Vantrel <version>"), ending with a newline.
QString VersionText();

}  // namespace vantrel

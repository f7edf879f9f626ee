#pragma once

#include <QStringList>

namespace vantrel {

// Splits the command line into switches and arguments. On this platform only an argument that
// begins with "-" is a switch ("/" begins an absolute path); switches have no effect beyond the
// two informational ones. Every other argument is kept, unchanged and in order; after "--" every
// argument is kept, also one that begins with "-".
class CCommandLineArgs {
public:
    // args: the program's arguments without the program name.
    static CCommandLineArgs Parse(const QStringList& args);

    QStringList arguments;
    bool help = false;     // --help / -h
    bool version = false;  // --version

    // The first argument names a slide show file (".vtl", any case).
    bool StartsWithSlideShow() const;
};

// The last four characters equal ".vtl" without regard to case.
bool IsSlideShowPath(const QString& path);

}  // namespace vantrel

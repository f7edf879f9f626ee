/*
 * Sorts the arguments in one pass, keeping paths in order and turning the known switches into
 * flags.
 */
#include "app/command_line_args.h"

namespace vantrel {

CCommandLineArgs CCommandLineArgs::Parse(const QStringList& args) {
    CCommandLineArgs result;
    bool pathsOnly = false;  // after "--" every argument is a path, also one that begins with "-"
    for (const QString& arg : args) {
        // A lone "-" or an unknown switch is dropped silently; `-- -a.jpg` keeps "-a.jpg".
        if (pathsOnly || !arg.startsWith(QLatin1Char('-'))) {
            result.arguments << arg;
        } else if (arg == QLatin1String("--")) {
            pathsOnly = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.help = true;
        } else if (arg == QLatin1String("--version")) {
            result.version = true;
        }
    }
    return result;
}

// Only the first argument decides: `a.jpg b.vtl` gives false. The empty check must come first,
// since first() needs an element.
bool CCommandLineArgs::StartsWithSlideShow() const {
    return !arguments.isEmpty() && IsSlideShowPath(arguments.first());
}

bool IsSlideShowPath(const QString& path) { return path.endsWith(QLatin1String(".vtl"), Qt::CaseInsensitive); }

}  // namespace vantrel

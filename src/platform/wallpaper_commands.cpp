/*
 * Decides how the running desktop is given a wallpaper and builds the commands or script for it as
 * plain data; nothing here runs a program. The session's names select a method, and that method
 * selects which of the builders applies. For Xfce there are two steps, as the output of the list
 * command is the input from which the set commands are built. The picture goes out as a file URI
 * or a plain path, depending on the desktop, and is quoted wherever the receiver parses it as
 * text.
 */
#include "platform/wallpaper_commands.h"

#include <QUrl>

#include <array>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

const QString XfceChannel = QStringLiteral("xfce4-desktop");

// Desktop names as the session reports them (compared without case), and their methods.
constexpr std::array<std::pair<const char*, WallpaperMethod>, 14> kDesktopNames{{
    {"gnome", WallpaperMethod::Gnome},
    {"gnome-classic", WallpaperMethod::Gnome},
    {"gnome-xorg", WallpaperMethod::Gnome},
    {"ubuntu", WallpaperMethod::Gnome},
    {"unity", WallpaperMethod::Gnome},
    {"budgie", WallpaperMethod::Gnome},
    {"pantheon", WallpaperMethod::Gnome},
    {"x-cinnamon", WallpaperMethod::Cinnamon},
    {"cinnamon", WallpaperMethod::Cinnamon},
    {"mate", WallpaperMethod::Mate},
    {"kde", WallpaperMethod::Plasma},
    {"plasma", WallpaperMethod::Plasma},
    {"xfce", WallpaperMethod::Xfce},
    {"xubuntu", WallpaperMethod::Xfce},
}};

// Exact names are tried before prefixes: " XFCE4 " becomes "xfce4", is not in the table and then
// matches the prefix "xfce". A blank or unknown name gives no value, which lets the caller go on
// to its next name.
std::optional<WallpaperMethod> MethodForName(QString name) {
    name = name.trimmed().toLower();
    if (name.isEmpty()) return std::nullopt;
    for (const auto& [known, method] : kDesktopNames)
        if (name == QLatin1String(known)) return method;
    // Session names carry variants: "plasmawayland", "kde-plasma", "xfce4", "gnome-wayland".
    if (name.startsWith(QLatin1String("plasma")) || name.startsWith(QLatin1String("kde")))
        return WallpaperMethod::Plasma;
    if (name.startsWith(QLatin1String("xfce"))) return WallpaperMethod::Xfce;
    if (name.startsWith(QLatin1String("gnome"))) return WallpaperMethod::Gnome;
    return std::nullopt;
}

QString FileUri(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

ToolCommand Gsettings(const QString& schema, const QString& key, const QString& value) {
    return {QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, GVariantString(value)}};
}

// A script string literal: quoted, with backslashes, quotes and line ends escaped.
QString ScriptString(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\': quoted += QLatin1String("\\\\"); break;
            case '"': quoted += QLatin1String("\\\""); break;
            case '\n': quoted += QLatin1String("\\n"); break;
            case '\r': quoted += QLatin1String("\\r"); break;
            // Older JavaScript engines take U+2028 and U+2029 as line ends, which may not stand
            // raw inside a string literal.
            case 0x2028: quoted += QLatin1String("\\u2028"); break;
            case 0x2029: quoted += QLatin1String("\\u2029"); break;
            default: quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

}  // namespace

// The list is searched in its own order, so "foo:KDE:GNOME" skips "foo" and gives Plasma. The
// session name counts only when no entry of the list is known.
WallpaperMethod ChooseWallpaperMethod(const QString& currentDesktop, const QString& desktopSession) {
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const auto method = MethodForName(name)) return *method;
    if (const auto method = MethodForName(desktopSession)) return *method;
    return WallpaperMethod::RootWindow;
}

QString GVariantString(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled first; in the other order the backslash put before a quote would
    // itself be doubled, and the quote would end the literal early.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

std::vector<ToolCommand> GsettingsCommands(WallpaperMethod method, const QString& bitmapPath) {
    switch (method) {
        case WallpaperMethod::Gnome: {
            const QString schema = QStringLiteral("org.gnome.desktop.background");
            return {Gsettings(schema, QStringLiteral("picture-uri"), FileUri(bitmapPath)),
                    Gsettings(schema, QStringLiteral("picture-uri-dark"), FileUri(bitmapPath))};
        }
        case WallpaperMethod::Cinnamon:
            return {Gsettings(QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"),
                              FileUri(bitmapPath))};
        case WallpaperMethod::Mate:
            // This key holds a plain file name, so the path is not turned into a URI as for the
            // other desktops here.
            return {Gsettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), bitmapPath)};
        case WallpaperMethod::Plasma:
        case WallpaperMethod::Xfce:
        case WallpaperMethod::RootWindow: break;
    }
    return {};
}

ToolCommand PlasmaApplyCommand(const QString& bitmapPath) {
    return {QStringLiteral("plasma-apply-wallpaperimage"), {bitmapPath}};
}

// The template has a single marker, filled by a single arg call, so percent signs in the encoded
// path, such as "%20", are inserted as they are and not taken for markers.
QString PlasmaWallpaperScript(const QString& bitmapPath) {
    return QStringLiteral(
               "var all = desktops();"
               "for (var i = 0; i < all.length; i++) {"
               "var d = all[i];"
               "d.wallpaperPlugin = \"org.kde.image\";"
               "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
               "d.writeConfig(\"Image\", %1);"
               "}")
        .arg(ScriptString(FileUri(bitmapPath)));
}

ToolCommand XfceListCommand() {
    return {QStringLiteral("xfconf-query"), {QStringLiteral("-c"), XfceChannel, QStringLiteral("-l")}};
}

std::vector<ToolCommand> XfceSetCommands(const QString& propertyListing, const QString& bitmapPath) {
    std::vector<ToolCommand> commands;
    const QString program = QStringLiteral("xfconf-query");
    for (const QString& line : propertyListing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString property = line.trimmed();
        // The listing also names other properties; the ending picks out the picture entries
        // whatever monitor or workspace they belong to.
        if (property.startsWith(QLatin1Char('/')) && property.endsWith(QLatin1String("/last-image")))
            commands.push_back({program,
                                {QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), property,
                                 QStringLiteral("-s"), bitmapPath}});
    }
    // A property that does not exist yet must be created with -n, and its type has to be given
    // with -t, which the set commands above do not need.
    if (commands.empty())
        commands.push_back({program,
                            {QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"),
                             QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"), QStringLiteral("-n"),
                             QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), bitmapPath}});
    return commands;
}

}  // namespace vantrel

// Build tool: renders the program icon (an SVG file) as the PNG sizes of the hicolor icon theme,
// <out>/<N>x<N>/apps/vantrel.png for each size N given.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace vantrel {
namespace {

// Draws into a square transparent raster, so whatever the SVG leaves unpainted stays see-through
// in the PNG.
bool RenderIcon(QSvgRenderer& svg, int size, const QString& outDir) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    // Both places marked %2 take the one size argument: 48 gives <out>/48x48/apps.
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
    // mkpath also succeeds when the folder already exists, so rendering again into the same tree
    // works.
    return QDir().mkpath(folder) && image.save(folder + QStringLiteral("/vantrel.png"), "PNG");
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: render_icons <icon.svg> <out-dir> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        // Text that is not a number fails here along with zero and negative sizes. The first
        // failure ends the run, and sizes written before it stay on disk.
        if (!ok || size <= 0 || !vantrel::RenderIcon(svg, size, args.at(2))) {
            std::fprintf(stderr, "render_icons: cannot render size %s\n", qPrintable(args.at(i)));
            return 1;
        }
    }
    return 0;
}

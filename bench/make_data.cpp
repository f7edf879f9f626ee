// Makes the benchmark data sets under one folder (nothing is downloaded):
//   p24/  JPEGs of 6000 x 4000, p12/  JPEGs of 4000 x 3000, p2/  JPEGs of 1920 x 1080
//   tree/ a tree of files in many folders, picture and other names mixed
// The pictures look photographic to the encoder: smooth gradients, shapes with soft edges and
// sensor-like noise, quality 90. A set that is already complete (its stamp file says so) is kept.
//
//   bench_make_data <folder> [--count24 N] [--count12 N] [--count2 N] [--folders N] [--files N]

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using vantrel::bench::IntOption;
using vantrel::bench::MakePicture;

struct PictureSet {
    const char* folder;
    int width;
    int height;
    int count;
};

bool IsComplete(const QString& folder, const QString& stamp) {
    QFile file(folder + QStringLiteral("/.complete"));
    return file.open(QIODevice::ReadOnly) && QString::fromLatin1(file.readAll()) == stamp;
}

void MarkComplete(const QString& folder, const QString& stamp) {
    QFile file(folder + QStringLiteral("/.complete"));
    if (file.open(QIODevice::WriteOnly)) file.write(stamp.toLatin1());
}

bool MakePictureSet(const QString& root, const PictureSet& set) {
    const QString folder = root + u'/' + QLatin1String(set.folder);
    const QString stamp = QStringLiteral("%1x%2x%3 q90 v1").arg(set.width).arg(set.height).arg(set.count);
    if (IsComplete(folder, stamp)) return true;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::atomic<int> nextIndex{0};
    std::atomic<bool> failed{false};
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = nextIndex++; i < set.count; i = nextIndex++) {
                const QImage image = MakePicture(set.width, set.height, std::uint64_t(set.width) * 1000 + i);
                QImageWriter writer(folder + QStringLiteral("/pic%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "jpeg");
                writer.setQuality(90);
                if (!writer.write(image)) failed = true;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    if (failed) return false;
    MarkComplete(folder, stamp);
    return true;
}

// folders x files, picture names and other names mixed (about six in ten are pictures), in a
// tree two levels deep; the files are empty, as the walk reads only names, sizes and times.
bool MakeTree(const QString& root, int folders, int filesPerFolder) {
    const QString folder = root + QStringLiteral("/tree");
    const QString stamp = QStringLiteral("%1x%2 v1").arg(folders).arg(filesPerFolder);
    if (IsComplete(folder, stamp)) return true;
    QDir(folder).removeRecursively();
    static const char* const kinds[] = {"IMG_%1.jpg", "photo%1.JPEG", "scan%1.png", "notes%1.txt", "clip%1.mp4",
                                        "shot%1.gif", "draw%1.bmp",   "doc%1.pdf",  "logo%1.ico",  "page%1.tif"};
    const int groups = std::max(1, folders / 20);
    for (int f = 0; f < folders; ++f) {
        const QString dir = folder + QStringLiteral("/group%1/folder%2").arg(f % groups).arg(f);
        if (!QDir().mkpath(dir)) return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            const QString name = QString::fromLatin1(kinds[(i * 7 + f) % 10]).arg(f * filesPerFolder + i);
            QFile file(dir + u'/' + name);
            if (!file.open(QIODevice::WriteOnly)) return false;
        }
    }
    MarkComplete(folder, stamp);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: bench_make_data <folder> [--count24 N] [--count12 N] [--count2 N] "
                     "[--folders N] [--files N]\n");
        return 2;
    }
    const QString root = args[1];
    const PictureSet sets[] = {
        {"p24", 6000, 4000, IntOption(args, QStringLiteral("--count24"), 40)},
        {"p12", 4000, 3000, IntOption(args, QStringLiteral("--count12"), 40)},
        {"p2", 1920, 1080, IntOption(args, QStringLiteral("--count2"), 200)},
    };
    for (const PictureSet& set : sets) {
        if (!MakePictureSet(root, set)) {
            std::fprintf(stderr, "could not write the %s pictures\n", set.folder);
            return 1;
        }
    }
    if (!MakeTree(root, IntOption(args, QStringLiteral("--folders"), 500),
                  IntOption(args, QStringLiteral("--files"), 100))) {
        std::fprintf(stderr, "could not write the tree\n");
        return 1;
    }
    return 0;
}

// Times the display order of a large list: the slide show's sort by path, name, date and size,
// ascending and descending, over records made here (paths in many folders, names that share long
// prefixes, equal keys among them).
//
//   bench_sort [--records N] [--runs N]

#include "bench_support.h"
#include "engine/slide_show.h"
#include "persistence/vantrel_settings.h"
#include "support/quiet_slide_show_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vantrel;
using vantrel::bench::IntOption;

namespace {

// A 64-bit linear congruential generator with a fixed seed, so every run of the bench sorts the
// same records. Next returns the top 31 bits of the state, because the low bits of such a
// generator repeat after short periods.
struct Lcg {
    std::uint64_t state = 12345;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int records = IntOption(args, QStringLiteral("--records"), 100000);
    const int runs = IntOption(args, QStringLiteral("--runs"), 3);

    CVantrelSettings settings;
    test::QuietSlideShowHost host;
    CSlideShow show(settings, host);
    Lcg rng;
    for (int i = 0; i < records; ++i) {
        auto item = std::make_unique<CPictureItem>();
        const std::uint32_t r = rng.Next();
        // With 100000 records there are at most 50001 names, so many are equal; the + 1 keeps the
        // divisor above zero for a count of 0 or 1.
        item->name = QStringLiteral("IMG_%1.JPG").arg(r % (records / 2 + 1), 6, 10, QLatin1Char('0'));
        // 25 divides 400, so the trip number fixes the year (trip 30 is always under 2005) and
        // there are at most 400 folders.
        item->path = QStringLiteral("/home/user/Pictures/%1/trip %2/").arg(2000 + r % 25).arg(r % 400) + item->name;
        // The largest value is 1599999999, which still fits a signed 32-bit integer.
        item->writeTime = static_cast<std::int32_t>(1000000000u + rng.Next() % 600000000u);
        item->sizeText = QString::number(100000 + rng.Next() % 9000000);
        item->order = i;
        show.Pictures().Append(std::move(item));
    }

    static const char* const keys[] = {"", "path", "name", "date", "size"};
    double worst = 0;
    for (int type = 1; type <= 4; ++type) {
        for (int descending = 0; descending <= 1; ++descending) {
            settings.SortType = type;
            settings.SortDesc = descending;
            std::vector<double> times;
            // Nothing resets the list between runs, so later runs start from what the previous one
            // left.
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer clock;
                clock.start();
                show.SortPictures();
                times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            }
            std::sort(times.begin(), times.end());
            // The middle time, or the upper of the two middle ones for an even count: index 2 of
            // 4.
            const double median = times[times.size() / 2];
            // The largest of the eight medians, not the slowest single run.
            worst = std::max(worst, median);
            std::printf("sort_%s%s_ms %.1f\n", keys[type], descending ? "_desc" : "", median);
        }
    }
    // Every position taken once.
    std::vector<char> taken(static_cast<size_t>(records), 0);
    for (int i = 0; i < records; ++i) {
        const int order = show.Pictures().At(i).order;
        // The range test comes first because order then indexes taken. With as many records as
        // positions, no repeat means no gap. Only the result of the last sort, by size descending,
        // is checked.
        if (order < 0 || order >= records || taken[static_cast<size_t>(order)]) {
            std::fprintf(stderr, "positions are not a permutation\n");
            return 1;
        }
        taken[static_cast<size_t>(order)] = 1;
    }
    std::printf("records %d\nsort_worst_ms %.1f\n", records, worst);
    return 0;
}

#include "engine/picture_sort.h"

#include "engine/picture_list.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vantrel {

int CompareSortText(QByteArrayView a, QByteArrayView b) {
    const auto common = static_cast<size_t>(std::min(a.size(), b.size()));
    // memcmp compares the bytes as unsigned char.
    if (const int byBytes = common ? std::memcmp(a.data(), b.data(), common) : 0; byBytes != 0) return byBytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::uint32_t LeadingDecimal(QStringView text) {
    std::uint32_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10u + static_cast<std::uint32_t>(c.unicode() - u'0');  // wraps modulo 2^32
    }
    return value;
}

namespace {

// The date key is the write time written in decimal and read back by its leading digits: the
// number itself, or 0 for a time before 1970 (its text starts with a minus sign).
std::uint32_t DateKey(std::int32_t writeTime) { return writeTime < 0 ? 0u : static_cast<std::uint32_t>(writeTime); }

// The file name with extension: the bytes after the last separator.
QByteArrayView NameOf(const QByteArray& path) { return QByteArrayView(path).sliced(path.lastIndexOf('/') + 1); }

}  // namespace

std::vector<std::int32_t> SortPositions(const CPictureList& pictures, int sortType, bool descending) {
    const int count = pictures.Count();
    if (sortType < sort_type::Path || sortType > sort_type::Size) return {};

    const bool byText = sortType == sort_type::Path || sortType == sort_type::Name;
    std::vector<QByteArray> paths;  // owns the bytes the text keys look at
    std::vector<QByteArrayView> texts;
    std::vector<std::uint32_t> numbers;
    if (byText) {
        paths.reserve(static_cast<size_t>(count));
        texts.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            paths.push_back(QFile::encodeName(pictures.At(i).path));
            texts.push_back(sortType == sort_type::Path ? QByteArrayView(paths.back()) : NameOf(paths.back()));
        }
    } else {
        numbers.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const CPictureItem& item = pictures.At(i);
            numbers.push_back(sortType == sort_type::Date ? DateKey(item.writeTime) : LeadingDecimal(item.sizeText));
        }
    }

    auto compare = [&](int a, int b) {
        if (byText) return CompareSortText(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)]);
        const std::uint32_t x = numbers[static_cast<size_t>(a)];
        const std::uint32_t y = numbers[static_cast<size_t>(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    };

    // A stable sort of the list indices leaves equal keys in list order, which is exactly "each
    // picture takes the first free sorted slot holding its key".
    std::vector<int> sorted(static_cast<size_t>(count));
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return descending ? compare(a, b) > 0 : compare(a, b) < 0; });

    std::vector<std::int32_t> positions(static_cast<size_t>(count));
    for (int position = 0; position < count; ++position)
        positions[static_cast<size_t>(sorted[static_cast<size_t>(position)])] = position;
    return positions;
}

}  // namespace vantrel

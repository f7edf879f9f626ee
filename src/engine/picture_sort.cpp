#include "engine/picture_sort.h"
#include "platform/file_name_bytes.h"

#include "engine/picture_list.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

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

// The text after the last separator, looked for from the end (names are short, paths long).
QStringView NameOf(QStringView path) {
    qsizetype at = path.size();
    while (at > 0 && path[at - 1] != u'/') --at;
    return path.sliced(at);
}

// Appends a text's 8-bit form (the file system's encoding, UTF-8) to `bytes`. ASCII text is copied
// as it is; only other text goes through the encoder.
void AppendEncoded(QStringView text, QByteArray& bytes) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        bytes += EncodeBytes(text);
        return;
    }
    const qsizetype at = bytes.size();
    bytes.resize(at + text.size());
    std::transform(text.begin(), text.end(), bytes.begin() + at,
                   [](QChar c) { return static_cast<char>(c.unicode()); });
}

}  // namespace

std::vector<std::int32_t> SortPositions(const CPictureList& pictures, std::int32_t sortType, bool descending) {
    const int count = pictures.Count();
    if (sortType < sort_type::Path || sortType > sort_type::Size) return {};
    const auto n = static_cast<size_t>(count);

    // Each picture's key sits beside its index: a number, or for a text the 24 bytes that follow
    // the prefix all texts share, big-endian in three words, so most comparisons are integer
    // compares without touching the texts (a sort of 100 000 paths would otherwise wait on memory).
    constexpr int HeadWords = 3;
    struct SortKey {
        std::array<std::uint64_t, HeadWords> head;
        std::int32_t index;
    };
    std::vector<SortKey> keys(n);
    const bool byText = sortType == sort_type::Path || sortType == sort_type::Name;
    QByteArray bytes;  // every key text, one after another
    std::vector<QByteArrayView> texts;
    if (byText) {
        // The name is the text after the path's last separator; its bytes are those after the last
        // separator of the encoded path, as "/" stands for itself in UTF-8.
        std::vector<qsizetype> ends;
        ends.reserve(n);
        for (int i = 0; i < count; ++i) {
            const QStringView path = pictures.At(i).path;
            AppendEncoded(sortType == sort_type::Path ? path : NameOf(path), bytes);
            ends.push_back(bytes.size());
        }
        texts.reserve(n);
        qsizetype begin = 0;
        for (const qsizetype end : ends) {
            texts.push_back(QByteArrayView(bytes).sliced(begin, end - begin));
            begin = end;
        }
        qsizetype shared = texts.empty() ? 0 : texts.front().size();
        for (const QByteArrayView text : texts) {
            shared = std::min(shared, text.size());
            qsizetype i = 0;
            while (i < shared && text[i] == texts.front()[i]) ++i;
            shared = i;
        }
        for (size_t i = 0; i < n; ++i) {
            // Texts hold no zero bytes, so padding a short one with zeros keeps it first.
            SortKey& key = keys[i];
            key.index = static_cast<std::int32_t>(i);
            const QByteArrayView text = texts[i];
            for (int w = 0; w < HeadWords; ++w) {
                std::uint64_t word = 0;
                for (qsizetype b = 0; b < 8; ++b) {
                    const qsizetype at = shared + w * 8 + b;
                    word = (word << 8) | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
                }
                key.head[static_cast<size_t>(w)] = word;
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const CPictureItem& item = pictures.At(i);
            keys[static_cast<size_t>(i)] = {
                {sortType == sort_type::Date ? DateKey(item.writeTime) : LeadingDecimal(item.sizeText), 0, 0}, i};
        }
    }

    // Equal keys keep list order in either direction (descending reverses the comparison only),
    // which is exactly "each picture takes the first free sorted slot holding its key".
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.head != b.head) return descending ? a.head > b.head : a.head < b.head;
        if (byText) {
            const int c = CompareSortText(texts[static_cast<size_t>(a.index)], texts[static_cast<size_t>(b.index)]);
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return a.index < b.index;
    });

    std::vector<std::int32_t> positions(n);
    for (size_t position = 0; position < n; ++position)
        positions[static_cast<size_t>(keys[position].index)] = static_cast<std::int32_t>(position);
    return positions;
}

}  // namespace vantrel

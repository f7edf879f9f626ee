#include "platform/file_name_bytes.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(FileNameBytes, EveryByteStringComesBackUnchangedAndValidUtf8ReadsAsText) {
    const struct {
        QByteArray bytes;
        bool validUtf8;
    } cases[] = {
        {"plain.jpg", true},
        {"caf\xC3\xA9 \xF0\x9F\x93\xB7.png", true},  // two- and four-byte sequences
        {"caf\xE9\xFF", false},                      // Latin-1 and a byte no UTF-8 has
        {"\xC0\xAF", false},                         // an overlong "/"
        {"\xED\xA0\x80", false},                     // a surrogate spelled in UTF-8
        {"end\xE2\x82", false},                      // a sequence cut short
        {"\x80\xBF\xF5", false},                     // lone continuations, a lead past U+10FFFF
        {QByteArray("nul\0byte", 8), true},
    };
    for (const auto& c : cases) {
        const QString text = DecodeBytes(c.bytes);
        EXPECT_EQ(EncodeBytes(text), c.bytes) << c.bytes.toHex().constData();
        if (c.validUtf8) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes)) << c.bytes.toHex().constData();
        }
    }
    // Text typed by the user (no escaped bytes) is written as UTF-8.
    EXPECT_EQ(EncodeBytes(QStringLiteral("Gr\u00FC\u00DFe")), QString("Gr\u00FC\u00DFe").toUtf8());
}

}  // namespace
}  // namespace vantrel

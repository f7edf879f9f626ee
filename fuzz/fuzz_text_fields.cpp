// The small texts and records the program reads back from the settings store or a user's typing,
// each given the whole input: the numeric field's check and format, the dialog's placement text,
// the 60-byte font record and the instance hand-off message.
#include "find/anchored_dialog.h"
#include "fuzz_support.h"
#include "persistence/log_font.h"
#include "platform/local_instance_channel.h"
#include "widgets/num_edit.h"

#include <cmath>
#include <cstring>

using namespace vantrel;
using vantrel::fuzz::Expect;

namespace {

// Bytes past the end of the input count as zero: with size 6 and at 4, two bytes are read and two
// stay 0. The bits are copied unchanged, so NaN and infinities occur too.
float FloatAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint8_t bytes[4] = {};
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) bytes[i] = data[at + i];
    float value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void NumericField(const std::uint8_t* data, std::size_t size) {
    // Function-local statics are destroyed in reverse order of construction, and the application
    // is built first, in LLVMFuzzerInitialize.
    static CNumEdit field;  // one widget for the whole run, gone before the application
    CNumEdit* const edit = &field;
    float low = FloatAt(data, size, 0);
    float high = FloatAt(data, size, 4);
    // Written as a negation so that a NaN bound also takes the swap; two ordinary numbers always
    // end up in order.
    if (!(low <= high)) std::swap(low, high);
    edit->SetRange(low, high);
    const QString text = QString::fromLocal8Bit(fuzz::Bytes(data, size));
    const CNumEdit::TextStatus status = edit->CheckText(text);
    Expect(status >= CNumEdit::kValid && status <= CNumEdit::kSignOnly, "a known status");

    edit->setText(text);
    const float value = edit->GetValue();
    // The value is read whatever the status, but only a valid text promises one within the range.
    if (status == CNumEdit::kValid) Expect(value >= low && value <= high, "a valid text's value is in range");
    const QString format = edit->MakeFormat(FloatAt(data, size, 8));
    Expect(format.startsWith(QStringLiteral("%.")) && format.endsWith(u'f'), "the format is %.<n>f");
    if (edit->SetValue(value)) {
        Expect(edit->CheckText() != CNumEdit::kNotANumber, "a value set shows as a number");
    }
    // The step runs from -3 to 3 with the input's length: size 9 gives -1, size 10 gives 0.
    edit->ChangeBy(static_cast<int>(size % 7) - 3);
    // A NaN would fail both comparisons, and an infinite bound is no usable limit, so those cases
    // are left unchecked.
    if (std::isfinite(low) && std::isfinite(high) && !std::isnan(edit->GetValue()))
        Expect(edit->GetValue() >= low && edit->GetValue() <= high, "a step stays in range");
}

// Text that does not parse is an accepted outcome; only a parsed placement has to survive
// formatting and parsing.
void Placement(const QByteArray& bytes) {
    const QString text = QString::fromLatin1(bytes);
    const std::optional<WindowPlacement> placement = ParsePlacement(text);
    if (!placement) return;
    Expect(placement->NormalRect().width() > 0 && placement->NormalRect().height() > 0, "a placement has an area");
    const std::optional<WindowPlacement> again = ParsePlacement(FormatPlacement(*placement));
    Expect(again && *again == *placement, "a placement formats and parses back");
}

void Font(const QByteArray& bytes) {
    const std::optional<LogFont> font = LogFont::FromBytes(bytes);
    // Checks both directions: 60 bytes must give a font, and any other length must give none.
    Expect(font.has_value() == (bytes.size() == LogFont::RecordSize), "only 60 bytes make a font");
    if (!font) return;
    Expect(font->ToBytes() == bytes, "the record is kept byte for byte");
    const QFont qfont = font->ToQFont();
    // Qt reports a pixel size of -1 when the font's size was set in points.
    Expect(qfont.pixelSize() == -1 || (qfont.pixelSize() > 0 && qfont.pixelSize() <= 8192),
           "a stored height gives a bounded pixel size");
}

// The comparison is between paths, not messages, so the encoded bytes need not equal the input.
void HandOff(const QByteArray& bytes) {
    const std::optional<QString> path = LocalInstanceChannel::DecodeHandOff(bytes);
    if (!path) return;
    Expect(LocalInstanceChannel::DecodeHandOff(LocalInstanceChannel::EncodeHandOff(*path)) == path,
           "a hand-off path encodes and decodes back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    NumericField(data, size);
    Placement(bytes);
    Font(bytes);
    HandOff(bytes);
    return 0;
}

#include "widgets/num_edit.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <locale.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace vantrel {
namespace {

// Numbers are read and written in the C locale whatever the user's locale is (the application
// object sets the user's locale at start, which could make "," the decimal point).
class CLocaleScope {
public:
    CLocaleScope() : previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale() {
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        return c;  // when it could not be made, uselocale(0) only queries and changes nothing
    }
    locale_t previous;
};

// Formats with snprintf into a string of the exact length.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    CLocaleScope scope;
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, args...);
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Reads "a number with nothing but white space around it", as scanning with "%f%s" and getting
// exactly one item does; the word is read into one character only, so no text can overrun it.
bool ScanNumber(const QByteArray& bytes, float& value) {
    if (bytes.contains('\0')) return false;  // the scan would stop there and ignore the rest
    CLocaleScope scope;
    char word[2];
    return std::sscanf(bytes.constData(), "%f%1s", &value, word) == 1;
}

}  // namespace

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {}

void CNumEdit::ChangeBy(int steps) {
    float value = GetValue() + static_cast<float>(steps) * delta;
    if (value > maxValue)
        value = maxValue;
    else if (!(value >= minValue))
        value = minValue;
    SetValue(value);
}

void CNumEdit::GetRange(float& min, float& max) const {
    min = minValue;
    max = maxValue;
}

void CNumEdit::SetRange(float min, float max) {
    minValue = min;
    maxValue = max;
}

CNumEdit::TextStatus CNumEdit::CheckText(const QString& text) const {
    float unused = 0.0f;
    return Classify(text, unused);
}

CNumEdit::TextStatus CNumEdit::Classify(const QString& text, float& x) const {
    if (text.size() == 1 && (text[0] == u'+' || text[0] == u'-')) return kSignOnly;
    if (!ScanNumber(text.toLocal8Bit(), x)) return kNotANumber;
    if (x > maxValue || !(x >= minValue)) return kOutOfRange;
    return kValid;
}

bool CNumEdit::SetValue(float v) {
    if (v > maxValue || !(v >= minValue)) return false;
    MakeFormat(v);
    // The format MakeFormat gives is "%.<decimals>f".
    const QString shown = QString::fromStdString(Format("%.*f", decimals, static_cast<double>(v)));
    if (shown != text()) setText(shown);
    return true;
}

float CNumEdit::GetValue() const {
    float value = 0.0f;
    return Classify(text(), value) == kValid ? value : minValue;
}

QString CNumEdit::MakeFormat(float v) {
    const std::string shown = Format("%G", static_cast<double>(v));
    const auto point = shown.find('.');
    if (point != std::string::npos) {
        const int after = static_cast<int>(shown.size() - point - 1);
        if (after > decimals) decimals = after;
    }
    return QString::fromStdString(Format("%%.%df", decimals));
}

template <typename Edit>
void CNumEdit::CheckedEdit(Edit&& edit, bool checkUnchanged) {
    if (isReadOnly()) {
        edit();
        return;
    }
    const QString before = text();
    const float old = GetValue();
    edit();
    if (!checkUnchanged && text() == before) return;
    switch (CheckText()) {
        case kValid: MakeFormat(GetValue()); break;
        case kSignOnly: break;
        case kOutOfRange:
        case kNotANumber:
            SetValue(old);
            selectAll();
            // Characters typed ahead after a rejected one are dropped too.
            QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
            break;
    }
}

void CNumEdit::keyPressEvent(QKeyEvent* event) {
    if (event->text() == QStringLiteral(" ")) {
        event->accept();
        return;
    }
    // A key that types a character is checked even when it leaves the text as it was; keys
    // without a character (Delete, shortcuts such as paste) only when they change the text.
    CheckedEdit([&] { QLineEdit::keyPressEvent(event); }, !event->text().isEmpty());
}

void CNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    CheckedEdit([&] { QLineEdit::inputMethodEvent(event); }, false);
}

void CNumEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu runs modally here; its paste, cut, delete and undo are checked on return.
    CheckedEdit([&] { QLineEdit::contextMenuEvent(event); }, false);
}

void CNumEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Middle-button paste of the selection.
    CheckedEdit([&] { QLineEdit::mouseReleaseEvent(event); }, false);
}

void CNumEdit::dropEvent(QDropEvent* event) {
    CheckedEdit([&] { QLineEdit::dropEvent(event); }, false);
}

}  // namespace vantrel

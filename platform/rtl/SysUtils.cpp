#include "SysUtils.h"

#include "Exception.h"

#include <climits>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// A line break or other control character in the text would break up the
// message it is quoted in, so those are shown as escapes.
QString visible(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\r':
            shown += u"\\r";
            break;
        case u'\n':
            shown += u"\\n";
            break;
        case u'\t':
            shown += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
    }
    return shown;
}

[[noreturn]] void notAnInteger(const UnicodeString& text) {
    throw EConvertError(
        UnicodeString(u'\'' + visible(text.qstring()) + u"' is not a valid integer value."_s));
}

} // namespace

int StrToInt(const UnicodeString& text) {
    const QString& chars = text.qstring();
    qsizetype i = 0;
    const bool negative = !chars.isEmpty() && chars[0] == u'-';
    if (!chars.isEmpty() && (chars[0] == u'-' || chars[0] == u'+'))
        ++i;
    if (i == chars.size())
        notAnInteger(text);

    long long magnitude = 0;
    for (; i < chars.size(); ++i) {
        const char16_t c = chars[i].unicode();
        if (c < u'0' || c > u'9')
            notAnInteger(text);
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > -static_cast<long long>(INT_MIN))
            notAnInteger(text);
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        notAnInteger(text);
    return static_cast<int>(value);
}

int random(int n) {
    // A standard engine, so i386 and x86-64 builds draw the same sequence.
    static std::mt19937 generator; // default seed on purpose: every run alike
    if (n <= 0)
        return 0;
    // The engine's 32 bits, halved to the non-negative range of a 31-bit draw.
    return static_cast<int>((generator() >> 1) % static_cast<unsigned>(n));
}

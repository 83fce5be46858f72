#include "TStringList.h"

#include "Exception.h"
#include "FileAccess.h"

#include <QStringDecoder>

namespace {

// 0x80 to 0x9F of Windows-1252. The five bytes the code page leaves undefined
// keep their value as C1 control characters, so no byte is ever lost.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] =
            QChar(byte >= 0x80 && byte <= 0x9F ? windows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// Assembled by hand so that a further byte order mark stays in the text and an
// odd last byte is kept as a character of its own rather than dropped. An
// unpaired surrogate becomes U+FFFD: UTF-8 cannot hold it, so it could not be
// saved and read back.
QString fromUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2 + bytes.size() % 2, Qt::Uninitialized);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text[i / 2] = QChar(char16_t(bigEndian ? first << 8 | second : second << 8 | first));
    }
    if (bytes.size() % 2 != 0)
        text.back() = QChar(char16_t(static_cast<unsigned char>(bytes.back())));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString decode(QByteArrayView bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16(bytes.sliced(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return fromUtf16(bytes.sliced(2), true);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless, so a sequence cut off at the end counts as an error too. Only
    // the file's own mark goes; a U+FEFF after it belongs to the text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: most likely a file from a Windows editor in its usual code page.
    return fromWindows1252(bytes);
}

// A text of its own starting with U+FEFF gets a mark in front, since loading
// takes a leading one for the file's mark.
QByteArray fileBytes(const QString& text) {
    return (text.startsWith(QChar::ByteOrderMark) ? "\xEF\xBB\xBF" : "") + text.toUtf8();
}

} // namespace

UnicodeString TStringList::Strings(int index) const {
    if (index < 0 || index >= lines_.size())
        throw Exception("Line index " + UnicodeString(index) + " is out of range (the list has " +
                        UnicodeString(Count()) + " lines).");
    return UnicodeString(lines_[index]);
}

int TStringList::Add(const UnicodeString& line) {
    lines_.append(line.qstring());
    return Count() - 1;
}

void TStringList::SaveToFile(const UnicodeString& fileName) const {
    WriteFileBytes(fileName, fileBytes(Text().qstring()));
}

void TStringList::LoadFromFile(const UnicodeString& fileName) {
    SetText(UnicodeString(decode(ReadFileBytes(fileName, MaxFileBytes))));
}

UnicodeString TStringList::ReadBack() const {
    TStringList back;
    back.SetText(UnicodeString(decode(fileBytes(Text().qstring()))));
    return back.Text();
}

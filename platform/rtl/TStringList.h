#pragma once
#include "TStrings.h"

#include <QStringList>

class TStringList : public TStrings {
public:
    int Count() const override { return int(lines_.size()); }
    UnicodeString Strings(int index) const override;
    int Add(const UnicodeString& line) override;
    void Clear() override { lines_.clear(); }

    // The largest file LoadFromFile reads. Reading one this large, of nothing
    // but line breaks, keeps a program busy for about half a second (both
    // builds, measured); a data file has 178 bytes.
    static constexpr long long MaxFileBytes = 4 << 20;

    // Creates or wholly replaces the file: UTF-8, every line followed by CR LF
    // (with a byte order mark only when the text itself starts with one, so
    // that it survives the next load). Only regular files are written; the
    // rest is WriteFileBytes' (FileAccess.h). Throws EFCreateError naming the
    // file and the reason.
    void SaveToFile(const UnicodeString& fileName) const;
    // Replaces the lines by the file's. Honours a UTF-8, UTF-16 LE or BE byte
    // order mark; otherwise reads UTF-8, and bytes that are not valid UTF-8 as
    // Windows-1252. Only regular files of at most MaxFileBytes are read, and
    // never with blocking. Throws EFOpenError naming the file and the reason;
    // the lines then stay as they were.
    void LoadFromFile(const UnicodeString& fileName);
    // The text that LoadFromFile and Text() give for the file SaveToFile
    // writes now: where it differs from Text(), the file does not keep it.
    UnicodeString ReadBack() const;

private:
    QStringList lines_;
};

#pragma once
// The string list's file steps: only regular files are read or written, a
// read never blocks and never takes more than a cap, and a save keeps what it
// replaces (content on failure, links, permission bits, owner and group).
#include "UnicodeString.h"

#include <QByteArray>

// The bytes of a regular file of at most `limit` bytes. Throws EFOpenError
// naming the file and the reason: no name, cannot be opened or read, not a
// regular file (checked without blocking, so a FIFO without a writer cannot
// hang), or larger than `limit`.
QByteArray ReadFileBytes(const UnicodeString& fileName, qint64 limit);

// Makes `bytes` the whole content of the file. A new file, or a regular file
// with one name in a folder that takes new files, is replaced atomically,
// keeping its permission bits and, where allowed, owner and group; a file
// with further hard links, or in a folder that takes no new file, is written
// in place. Throws EFCreateError naming the file and the reason; nothing but
// a regular file whose permission bits allow writing is ever written.
void WriteFileBytes(const UnicodeString& fileName, const QByteArray& bytes);

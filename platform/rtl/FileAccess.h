#pragma once
// The string list's file steps: only regular files are read or written, a
// read never blocks and never takes more than a cap, a save keeps what it
// replaces (content on failure, links, permission bits, owner and group,
// extended attributes), and a save and a read of this program never overlap.
#include "UnicodeString.h"

#include <QByteArray>

// The bytes of a regular file of at most `limit` bytes, read under a shared
// lock (flock), so never while a save of this program writes it. Throws
// EFOpenError naming the file and the reason: no name, cannot be opened or
// read, not a regular file (checked without blocking, so a FIFO without a
// writer cannot hang), larger than `limit`, or locked by a writer for longer
// than two seconds.
QByteArray ReadFileBytes(const UnicodeString& fileName, qint64 limit);

// Makes `bytes` the whole content of the file, holding an exclusive lock
// (flock) on a file that is there for the whole save. A new file, or a regular
// file with one name in a folder that takes new files, is replaced atomically,
// keeping its permission bits, extended attributes (its ACL among them) and,
// where allowed, owner and group; a file with further hard links, in a folder
// that takes no new file, whose attributes cannot be given to a new file, or
// that the user may write but not rename over (a folder with the sticky bit),
// is written in place. Throws EFCreateError naming the file and the reason:
// a name that cannot be resolved (a loop of symbolic links), a lock held
// elsewhere for longer than two seconds, and the rest; nothing but a regular
// file whose permission bits allow writing is ever written.
void WriteFileBytes(const UnicodeString& fileName, const QByteArray& bytes);

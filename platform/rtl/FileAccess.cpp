#include "FileAccess.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

// The *64 calls throughout: the 32-bit build has no large-file default, and a
// file over 2 GB must still be seen for what it is.

namespace {

UnicodeString quoted(const UnicodeString& fileName) {
    return UnicodeString(u'"' + fileName.qstring() + u'"');
}

QString because(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file that is there is not one to read or write.
QString notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return because(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

const char* const noFileName = "No file name given";

// Every refusal reads: Cannot open file "name": the reason.
UnicodeString refusal(const char* what, const UnicodeString& fileName, const QString& reason) {
    return UnicodeString(what) + " file " + quoted(fileName) + ": " + UnicodeString(reason) + ".";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failure to close can be reported.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Opened without blocking (a FIFO without its other end would wait forever)
// and never as a controlling terminal. A name that is there but no regular
// file is not opened at all, since opening some devices does something; what
// was opened is checked again, as the name may have changed in between.
int openRegular(const QByteArray& path, int access, struct stat64& opened,
                const std::function<void(const QString&)>& fail) {
    if (::stat64(path.constData(), &opened) == 0 && !S_ISREG(opened.st_mode))
        fail(notRegular(opened.st_mode));
    const int fd = ::open64(path.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A FIFO that took the name meanwhile refuses a writer with ENXIO.
        const int error = errno;
        if (::stat64(path.constData(), &opened) == 0 && !S_ISREG(opened.st_mode))
            fail(notRegular(opened.st_mode));
        fail(because(error));
    }
    if (::fstat64(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        fail(because(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        fail(notRegular(opened.st_mode));
    }
    return fd;
}

// How long a save or an open waits for another copy of the program to finish
// with the file: far longer than either takes, short enough to say so soon.
constexpr std::chrono::seconds lockWait{2};

// flock rather than fcntl's record locks: a flock lock covers the whole file
// and belongs to the open file, not to the process, so closing another
// descriptor of the same file (Qt may hold one) never drops it.
//
// The regular file opened as openRegular does and locked with `operation`
// (LOCK_EX to write, LOCK_SH to read), waiting up to lockWait for another
// holder. A save that replaced the file meanwhile leaves the lock on a file
// that no longer has the name, so the name is opened again.
Descriptor openLocked(const QByteArray& path, int access, int operation, struct stat64& opened,
                      const std::function<void(const QString&)>& fail) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        Descriptor file(openRegular(path, access, opened, fail));
        auto busy = [&] {
            if (std::chrono::steady_clock::now() >= deadline)
                fail(QStringLiteral("another program kept it locked for %1 seconds")
                         .arg(lockWait.count()));
        };
        bool locked = false;
        for (;;) {
            if (::flock(file.get(), operation | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            // A file system without such locks is written as before.
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            busy();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        struct stat64 named;
        if (!locked || (::stat64(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
                        named.st_ino == opened.st_ino)) {
            if (::fstat64(file.get(), &opened) != 0)
                fail(because(errno));
            return file;
        }
        busy();
    }
}

} // namespace

QByteArray ReadFileBytes(const UnicodeString& fileName, qint64 limit) {
    auto fail = [&](const char* what, const QString& reason) {
        throw EFOpenError(refusal(what, fileName, reason));
    };
    if (fileName.IsEmpty())
        fail("Cannot open", noFileName);

    const QByteArray path = QFile::encodeName(fileName.qstring());
    struct stat64 status;
    // Shared: other readers go on, a save waits until this read is done.
    Descriptor file(openLocked(path, O_RDONLY, LOCK_SH, status,
                               [&](const QString& reason) { fail("Cannot open", reason); }));
    if (status.st_size > limit)
        fail("Cannot open", QStringLiteral("it has %1 bytes, more than the limit of %2 bytes")
                                .arg(status.st_size)
                                .arg(limit));

    // Read up to one byte past the limit: a file that grew since, or one whose
    // size says nothing (as in /proc), is refused too.
    QByteArray bytes(qsizetype(qMin<qint64>(status.st_size, limit) + 1), Qt::Uninitialized);
    qsizetype done = 0;
    while (done <= limit) {
        if (done == bytes.size())
            bytes.resize(qsizetype(qMin<qint64>(limit + 1, 2 * qint64(bytes.size()))));
        const ssize_t got = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("Cannot read", because(errno));
        done += got;
    }
    if (done > limit)
        fail("Cannot open", QStringLiteral("it has more than the limit of %1 bytes").arg(limit));
    bytes.truncate(done);
    return bytes;
}

namespace {

using Fail = std::function<void(const char*, const QString&)>;

// Careful editors write a file in place where replacing it would lose
// something: further names (hard links) would keep the old content, and a
// folder that takes no new file cannot hold the replacement.
bool mustWriteInPlace(const QByteArray& path, const struct stat64& status) {
    if (status.st_nlink > 1)
        return true;
    // The replacement goes beside the file itself, behind any symbolic link.
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(real)).path());
    std::free(real);
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

void writeInPlace(int file, const QByteArray& bytes, const Fail& fail) {
    // Room first, so that a full disk or a size limit fails before the old
    // content is touched. Not every file system can say in advance.
    if (!bytes.isEmpty() && ::fallocate64(file, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP)
        fail("Cannot write", because(errno));
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite64(file, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("Cannot write", because(written < 0 ? errno : ENOSPC));
        done += written;
    }
    if (::ftruncate64(file, bytes.size()) != 0 || ::fsync(file) != 0)
        fail("Cannot write", because(errno));
}

// The value of one extended attribute, or false.
bool attribute(int file, const char* name, QByteArray& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(file, name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size);
        const ssize_t got = ::fgetxattr(file, name, value.data(), size_t(size));
        if (got >= 0) {
            value.resize(got);
            return true;
        }
        // ERANGE: it grew in between; ask again.
        if (errno != ERANGE)
            return false;
    }
}

// Gives `to` every extended attribute of `from`, the POSIX ACL
// (system.posix_acl_access) among them; false where one cannot be set, as
// where only root may set it. File capabilities stay behind, as writing new
// content into a file takes them away too.
bool copyAttributes(int from, int to) {
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without them: nothing to lose
        names.resize(size);
        const ssize_t got = ::flistxattr(from, names.data(), size_t(size));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    QByteArray value, present;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || name == "security.capability")
            continue;
        if (!attribute(from, name.constData(), value))
            return false;
        // A label the new file got by itself may be one its user cannot set.
        if (attribute(to, name.constData(), present) && present == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

// Writes a new file and renames it over the name, so that no reader ever sees
// half a file and a failure leaves the old one whole. With `old`, the file
// there, the new one gets its permission bits, extended attributes and, where
// allowed, owner and group; false, with nothing changed, where it cannot have
// its attributes or cannot take the name (a folder with the sticky bit keeps
// the user from renaming over another user's file): the old one is then to be
// written in place.
bool replace(const QString& fileName, const QByteArray& bytes, const Descriptor* old,
             const struct stat64& status, const Fail& fail) {
    QSaveFile file(fileName);
    // Unbuffered: a buffered write that runs short (disk full) fails only in
    // the flush at commit, which QSaveFile does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail("Cannot create", file.errorString());
    if (old) {
        // Owner and group only where the user may give them (root may);
        // otherwise the replacement is the user's, as a new file would be.
        // The mode after them, as a change of owner clears set-user-ID, and
        // the ACL after the mode, which would otherwise reset its mask.
        if (::fchown(file.handle(), status.st_uid, status.st_gid) != 0)
            (void)::fchown(file.handle(), uid_t(-1), status.st_gid);
        if (::fchmod(file.handle(), status.st_mode & 07777) != 0)
            fail("Cannot create", because(errno));
        if (!copyAttributes(old->get(), file.handle())) {
            file.cancelWriting();
            return false;
        }
    }
    // A short write carries no reason; the next attempt fails with the system's.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail("Cannot write", file.errorString());
        done += written;
    }
    if (file.commit())
        return true;
    if (old && file.error() == QFileDevice::RenameError)
        return false;
    fail("Cannot write", file.errorString());
    return false;
}

} // namespace

void WriteFileBytes(const UnicodeString& fileName, const QByteArray& bytes) {
    const Fail fail = [&](const char* what, const QString& reason) {
        throw EFCreateError(refusal(what, fileName, reason));
    };
    // QSaveFile would accept an empty name and fail only at the end.
    if (fileName.IsEmpty())
        fail("Cannot create", noFileName);

    const QByteArray path = QFile::encodeName(fileName.qstring());
    struct stat64 status;
    if (::stat64(path.constData(), &status) != 0) {
        // Only a name that is not there is made; one that cannot be followed
        // to a file (a loop of symbolic links) is refused, not replaced.
        if (errno != ENOENT)
            fail("Cannot create", because(errno));
        replace(fileName.qstring(), bytes, nullptr, status, fail);
        return;
    }
    if (!S_ISREG(status.st_mode))
        fail("Cannot create", notRegular(status.st_mode));
    // Refused even where the user could write anyway (root): the bits say
    // the file is not to be changed.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
        fail("Cannot create", QStringLiteral("it is write-protected"));

    // Held until the end, a replace included, so that two saves never mix
    // and a save never lands in the middle of a read.
    Descriptor file(openLocked(path, O_WRONLY, LOCK_EX, status,
                               [&](const QString& reason) { fail("Cannot create", reason); }));
    if (mustWriteInPlace(path, status) || !replace(fileName.qstring(), bytes, &file, status, fail))
        writeInPlace(file.get(), bytes, fail);
    if (file.close() != 0)
        fail("Cannot write", because(errno));
}

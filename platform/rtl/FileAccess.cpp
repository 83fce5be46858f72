#include "FileAccess.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    if (fd < 0)
        fail(because(errno));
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

} // namespace

QByteArray ReadFileBytes(const UnicodeString& fileName, qint64 limit) {
    auto fail = [&](const char* what, const QString& reason) {
        throw EFOpenError(refusal(what, fileName, reason));
    };
    if (fileName.IsEmpty())
        fail("Cannot open", noFileName);

    const QByteArray path = QFile::encodeName(fileName.qstring());
    struct stat64 status;
    Descriptor file(openRegular(path, O_RDONLY, status,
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

void writeInPlace(const QByteArray& path, const QByteArray& bytes,
                  const std::function<void(const char*, const QString&)>& fail) {
    struct stat64 status;
    Descriptor file(openRegular(path, O_WRONLY, status,
                                [&](const QString& reason) { fail("Cannot create", reason); }));
    // Room first, so that a full disk or a size limit fails before the old
    // content is touched. Not every file system can say in advance.
    if (!bytes.isEmpty() && ::fallocate64(file.get(), 0, 0, bytes.size()) != 0 &&
        errno != EOPNOTSUPP)
        fail("Cannot write", because(errno));
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite64(file.get(), bytes.constData() + done, size_t(bytes.size() - done), done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("Cannot write", because(written < 0 ? errno : ENOSPC));
        done += written;
    }
    if (::ftruncate64(file.get(), bytes.size()) != 0 || ::fsync(file.get()) != 0 ||
        file.close() != 0)
        fail("Cannot write", because(errno));
}

} // namespace

void WriteFileBytes(const UnicodeString& fileName, const QByteArray& bytes) {
    auto fail = [&](const char* what, const QString& reason) {
        throw EFCreateError(refusal(what, fileName, reason));
    };
    // QSaveFile would accept an empty name and fail only at the end.
    if (fileName.IsEmpty())
        fail("Cannot create", noFileName);

    const QByteArray path = QFile::encodeName(fileName.qstring());
    struct stat64 status;
    const bool exists = ::stat64(path.constData(), &status) == 0;
    if (exists) {
        if (!S_ISREG(status.st_mode))
            fail("Cannot create", notRegular(status.st_mode));
        // Refused even where the user could write anyway (root): the bits say
        // the file is not to be changed.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
            fail("Cannot create", QStringLiteral("it is write-protected"));
        if (mustWriteInPlace(path, status))
            return writeInPlace(path, bytes, fail);
    }

    QSaveFile file(fileName.qstring());
    // Unbuffered: a buffered write that runs short (disk full) fails only in
    // the flush at commit, which QSaveFile does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail("Cannot create", file.errorString());
    if (exists) {
        // Owner and group only where the user may give them (root may);
        // otherwise the replacement is the user's, as a new file would be.
        // The mode after them, as a change of owner clears set-user-ID.
        if (::fchown(file.handle(), status.st_uid, status.st_gid) != 0)
            (void)::fchown(file.handle(), uid_t(-1), status.st_gid);
        if (::fchmod(file.handle(), status.st_mode & 07777) != 0)
            fail("Cannot create", because(errno));
    }
    // A short write carries no reason; the next attempt fails with the system's.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail("Cannot write", file.errorString());
        done += written;
    }
    if (!file.commit())
        fail("Cannot write", file.errorString());
}

/*
 * Exercises TStringList's file loading and saving on a real Linux file system. It covers the
 * encodings a load recognises, the exact bytes a save writes, the messages of refused loads and
 * saves, and what a save keeps of the earlier file: links, mode, owner, attributes, ACL, and the
 * content when the save fails. Helpers make FIFOs, devices, sockets, a file size limit and access
 * as another user. open64 is replaced for the whole program so that a test can swap a name for a
 * FIFO at the moment it is opened, and forked children act as a second copy of the program holding
 * or waiting for locks.
 */
#include "Exception.h"
#include "FreshProcess.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets a temporary folder of its own, which QTemporaryDir removes when the fixture ends.
class TStringListFile : public testing::Test {
protected:
    UnicodeString path(const QString& name) const { return UnicodeString(dir.filePath(name)); }

    // As std::string, which a failing check prints readably.
    static std::string readBytes(const UnicodeString& fileName) {
        QFile file(fileName.qstring());
        // EXPECT rather than ASSERT, because the function returns a value; a file that cannot be
        // opened reads as an empty string.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName;
        return file.readAll().toStdString();
    }

    static void writeBytes(const UnicodeString& fileName, const QByteArray& bytes) {
        QFile file(fileName.qstring());
        // A failed ASSERT here only leaves writeBytes, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName;
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

// Copies the list into a vector, so gtest compares and prints it line by line.
std::vector<QString> linesOf(const TStrings& list) {
    std::vector<QString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i).qstring());
    return lines;
}

// The system's text for an errno value, as the messages under test are expected to contain it.
UnicodeString because(int error) {
    return UnicodeString(QString::fromLocal8Bit(strerror(error)));
}

// Writes beyond `bytes` fail with EFBIG for as long as this lives.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of ending the
    // process. Only the soft limit is lowered, and the destructor restores the saved limits and
    // the earlier handler.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Files are reached as `uid` by this thread for as long as this lives; the
// tests run as root, which no permission bit stops.
class FileAccessAs {
public:
    // The destructor goes back to uid 0, so this must only be used by a test that is running as
    // root.
    explicit FileAccessAs(uid_t uid) { setfsuid(uid); }
    ~FileAccessAs() { setfsuid(0); }
};

// A failed stat is reported, and the zeroed struct is still returned.
struct stat statusOf(const UnicodeString& fileName) {
    struct stat status {};
    EXPECT_EQ(stat(fileName.toUtf8().c_str(), &status), 0) << fileName;
    return status;
}

// Things that have a name but are no regular file, made in `dir`.
void makeFifo(const UnicodeString& fileName) {
    // The mode is reduced by the umask; only the kind of file matters to the tests.
    ASSERT_EQ(mkfifo(fileName.toUtf8().c_str(), 0666), 0) << strerror(errno);
}

void makeDevice(const UnicodeString& fileName) { // a second /dev/null
    ASSERT_EQ(mknod(fileName.toUtf8().c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << strerror(errno);
}

// Bound, not listening; kept open until the process ends would not matter,
// the name is what is opened.
void makeSocket(const UnicodeString& fileName) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = fileName.toUtf8();
    // sun_path must hold the name and its ending zero, so an over-long temporary path stops the
    // test here.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, name.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << strerror(errno);
    close(fd);
}

// Runs `step` in a process of its own, ended by SIGALRM after `seconds`: a
// second copy of the program, sharing no lock with this one.
pid_t startChild(const std::function<int()>& step, unsigned seconds = 20) {
    // The child runs only step and leaves with _exit, so neither gtest's teardown nor any atexit
    // handler runs a second time. gtest failures inside step are not reported to the parent, so
    // step must say what happened through its return value. The alarm's default action kills a
    // child that hangs.
    const pid_t child = fork();
    if (child == 0) {
        alarm(seconds);
        _exit(step());
    }
    return child;
}

// What the child's step returned, or a description of how it ended otherwise.
std::string endOf(pid_t child) {
    int status = 0;
    // A string, so EXPECT_EQ against "exit 0" shows how a child ended otherwise, for example as
    // "killed by signal 14" when the alarm fired.
    if (waitpid(child, &status, 0) != child)
        return "not waited for";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// A name the next open64 of it finds swapped for a FIFO: after every check
// of the name the file steps make, before the opened descriptor's.
char swapAtOpen[PATH_MAX];
// Incremented by open64 for each swap it makes, so a test can tell that the interception took
// place.
int swapsDone = 0;

// The reasons the file code is expected to give for a name that is not a regular file or must not
// be written.
const UnicodeString aFifo = "it is a named pipe (FIFO), not a regular file";
const UnicodeString aDevice = "it is a device, not a regular file";
const UnicodeString aSocket = "it is a socket, not a regular file";
const UnicodeString writeProtected = "it is write-protected";

} // namespace

// Replaces the C library's open64 in this program. It reads the mode argument only when the flags
// say one was passed, swaps the watched name at most once, and then hands the call to the next
// open64 that dlsym finds.
extern "C" int open64(const char* file, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared, not just any of its
    // bits.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (swapAtOpen[0] != '\0' && std::strcmp(file, swapAtOpen) == 0) {
        // Cleared before the swap, so only this one open of the name is swapped and the FIFO's own
        // creation is left alone.
        swapAtOpen[0] = '\0';
        if (unlink(file) == 0 && mkfifo(file, 0666) == 0)
            ++swapsDone;
    }
    // Looked up once, on the first call, and reused after that.
    static const auto next =
        reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
    return next(file, flags, mode);
}

TEST_F(TStringListFile, SavedTextComesBackCharacterForCharacter) {
    struct Case {
        const char* what;
        std::vector<QString> lines;
        const char* mark;
    };
    // The lines include an empty one, accented and non-Latin text, a character outside the Basic
    // Multilingual Plane, and blanks at the end, and all must come back unchanged.
    const Case cases[] = {
        {"assorted",
         {"c-e-g-bba-c-e-g-,10,29", QString(), u"\u00e4\u00f6\u00fc \u00df \u20ac \u201cq\u201d"_s,
          u"\u65e5\u672c\u8a9e \U0001F3B5"_s, "\t trailing blanks  "},
         ""},
        // Loading drops a leading mark, so one goes in front of the text's own.
        {"leading U+FEFF", {u"\ufeffa"_s, u"\ufeff"_s}, "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        TStringList saved;
        for (const QString& line : c.lines)
            saved.Add(UnicodeString(line));
        const UnicodeString fileName = path("data.txt");
        saved.SaveToFile(fileName);

        // UTF-8, every line followed by CR LF.
        EXPECT_EQ(readBytes(fileName), c.mark + saved.Text().toUtf8()) << c.what;

        TStringList loaded;
        // A line already in the list shows that loading replaces the list's contents instead of
        // appending to them.
        loaded.Add("replaced by the file");
        loaded.LoadFromFile(fileName);
        EXPECT_EQ(linesOf(loaded), c.lines) << c.what;
    }
}

// The second text is much shorter than the first, so any bytes left over from the first save would
// show.
TEST_F(TStringListFile, SavingAgainReplacesTheWholeFile) {
    const UnicodeString fileName = path("data.txt");
    TStringList list;
    list.SetText("a much longer first line than the second\r\nand more");
    list.SaveToFile(fileName);
    list.SetText("short");
    list.SaveToFile(fileName);
    EXPECT_EQ(readBytes(fileName), "short\r\n");
}

TEST_F(TStringListFile, LoadRecognisesTheEncoding) {
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<QString> lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"UTF-8 without mark", "a\xC3\xA9\xE2\x82\xAC\r\nb\r\n", {u"a\u00e9\u20ac"_s, "b"}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9\r\nb",
         {u"a\u00e9"_s, "b"}},
        {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
        {"UTF-8 mark, then U+FEFF",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         {u"\ufeffa"_s}},
        {"UTF-16 LE mark",
         QByteArray("\xFF\xFE"
                    "a\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0b\0",
                    16),
         {u"a\u00e9\U0001F600"_s, "b"}},
        {"UTF-16 BE mark",
         QByteArray("\xFE\xFF"
                    "\0a\0\xE9\xD8\x3D\xDE\x00\0\r\0\n\0b",
                    16),
         {u"a\u00e9\U0001F600"_s, "b"}},
        {"UTF-16 LE mark twice",
         QByteArray("\xFF\xFE\xFF\xFE"
                    "a\0",
                    6),
         {u"\ufeffa"_s}},
        {"UTF-16 BE mark twice", QByteArray("\xFE\xFF\xFE\xFF\0a", 6), {u"\ufeffa"_s}},
        // UTF-8 cannot hold these, so they could not be saved as they came.
        {"UTF-16 LE unpaired surrogates",
         QByteArray("\xFF\xFE"
                    "\x00\xDC"
                    "a\0\x3D\xD8\x3D\xD8\x00\xDE\x3D\xD8",
                    14),
         {u"\ufffda\ufffd\U0001F600\ufffd"_s}},
        {"UTF-16 BE unpaired surrogate, odd last byte",
         QByteArray("\xFE\xFF\xDE\x00\xD8\x3D"
                    "b",
                    7),
         {u"\ufffd\ufffdb"_s}},
        {"Windows-1252",
         "\x93\xE9\x80\x94\r\nx\x85",
         {u"\u201c\u00e9\u20ac\u201d"_s, u"x\u2026"_s}},
        {"Windows-1252, undefined bytes kept",
         "\x81\x8D\x8F\x90\x9D",
         {u"\u0081\u008d\u008f\u0090\u009d"_s}},
        // One stray byte makes the whole file Windows-1252, valid pairs included.
        {"UTF-8 with a stray byte", "\xC3\xA9\xFF", {u"\u00c3\u00a9\u00ff"_s}},
        {"UTF-8 cut off at the end", "ab\xC3", {u"ab\u00c3"_s}},
        {"UTF-8 encoded surrogate", "\xED\xA0\x80", {u"\u00ed\u00a0\u20ac"_s}},
        {"line breaks of every kind", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
    };
    // Each case is then also saved and loaded again, so whatever a load produces must survive a
    // save.
    for (const Case& c : cases) {
        const UnicodeString fileName = path("in.txt");
        writeBytes(fileName, c.bytes);
        TStringList list;
        list.Add("replaced by the file");
        list.LoadFromFile(fileName);
        EXPECT_EQ(linesOf(list), c.lines) << c.what;

        // Whatever was read can be saved and read back unchanged.
        list.SaveToFile(path("copy.txt"));
        TStringList again;
        again.LoadFromFile(path("copy.txt"));
        EXPECT_EQ(linesOf(again), c.lines) << c.what;
    }
}

// Each bad target must fail with an EFCreateError that names the file and the reason, and every
// entry of the folder must keep its inode, mode, device number and size.
TEST_F(TStringListFile, FailedSaveNamesTheFileAndReasonAndKeepsWhatIsThere) {
    writeBytes(path("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    makeFifo(path("fifo"));
    makeDevice(path("null"));
    makeSocket(path("socket"));
    // read-only loses every write bit and no-write-bits also keeps its execute bits; both must be
    // reported as write-protected.
    for (const char* name : {"read-only", "no-write-bits"})
        writeBytes(path(name), "kept");
    ASSERT_EQ(chmod(path("read-only").toUtf8().c_str(), 0444), 0);
    ASSERT_EQ(chmod(path("no-write-bits").toUtf8().c_str(), 0555), 0);
    const std::pair<UnicodeString, UnicodeString> cases[] = {
        {"", "No file name given"},
        {path("missing/data.txt"), because(ENOENT)},
        {path("folder"), because(EISDIR)},
        {path("plain/data.txt"), because(ENOTDIR)},
        {path("fifo"), aFifo},
        {path("null"), aDevice},
        {path("socket"), aSocket},
        // Though root could write them.
        {path("read-only"), writeProtected},
        {path("no-write-bits"), writeProtected},
    };
    // The folder's listing and each entry's stat are taken before the saves, to compare against
    // afterwards.
    const QStringList names =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::vector<struct stat> before;
    for (const QString& name : names)
        before.push_back(statusOf(path(name)));

    TStringList list;
    list.Add("c-e-g-bb,10");
    for (const auto& [fileName, reason] : cases) {
        try {
            list.SaveToFile(fileName);
            ADD_FAILURE() << "saved to " << fileName;
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message, "Cannot create file \"" + fileName + "\": " + reason + ".");
        }
    }
    // Each is still the very thing it was, with its mode and content.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              names);
    for (size_t i = 0; i < before.size(); i++) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        const struct stat after = statusOf(path(names[qsizetype(i)]));
        EXPECT_EQ(after.st_ino, before[i].st_ino);
        EXPECT_EQ(after.st_mode, before[i].st_mode);
        EXPECT_EQ(after.st_rdev, before[i].st_rdev);
        EXPECT_EQ(after.st_size, before[i].st_size);
    }
    // A folder given as the target must not gain a file inside it.
    EXPECT_TRUE(QDir(path("folder").qstring()).isEmpty());
    EXPECT_EQ(readBytes(path("read-only")), "kept");
}

// Each case prepares the file, saves it as c.user, and then checks the content, the permission
// bits, the owner, the group, the link count, and whether the inode stayed the same, which is what
// inPlace records.
TEST_F(TStringListFile, SaveKeepsLinksModeAndOwner) {
    const UnicodeString fileName = path("data.txt");
    const UnicodeString otherName = path("other-name.txt");
    const UnicodeString lockedFile = path("locked/data.txt");
    const UnicodeString stickyFile = path("sticky/data.txt");
    struct Case {
        const char* what;
        UnicodeString fileName;
        std::function<void()> prepare;
        mode_t mode;
        bool inPlace; // the same inode afterwards
        // 0 means the save runs as root.
        uid_t user = 0;
    };
    const Case cases[] = {
        {"mode 0640", fileName, [&] { chmod(fileName.toUtf8().c_str(), 0640); }, 0640, false},
        {"mode 0604", fileName, [&] { chmod(fileName.toUtf8().c_str(), 0604); }, 0604, false},
        {"mode 04751", fileName, [&] { chmod(fileName.toUtf8().c_str(), 04751); }, 04751, false},
        // Ids that differ, so that owner and group given the wrong way round show.
        {"another owner and group", fileName,
         [&] {
             ASSERT_EQ(chown(fileName.toUtf8().c_str(), 1234, 5678), 0);
             chmod(fileName.toUtf8().c_str(), 0620);
         },
         0620, false},
        // Not write-protected: the group and others may write it, and root may.
        {"mode 0464", fileName, [&] { chmod(fileName.toUtf8().c_str(), 0464); }, 0464, false},
        {"a hard link", fileName,
         [&] { ASSERT_EQ(link(fileName.toUtf8().c_str(), otherName.toUtf8().c_str()), 0); }, 0644,
         true},
        // Its user may write the file but make no new one beside it.
        {"a folder that takes no new file", lockedFile,
         [&] {
             chmod(lockedFile.toUtf8().c_str(), 0666);
             chmod(path("locked").toUtf8().c_str(), 0555);
         },
         0666, true, 65534},
        // Another user's file in a folder like /tmp: the user may write it
        // but not rename a file over it.
        {"a sticky folder", stickyFile,
         [&] {
             chmod(stickyFile.toUtf8().c_str(), 0666);
             chmod(path("sticky").toUtf8().c_str(), 01777);
         },
         0666, true, 65534},
    };
    // The top folder is opened up to 0755 so that user 65534 can pass through it to locked and
    // sticky.
    ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from nothing; removeRecursively also removes dir itself, so mkpath
        // makes it again and its mode is set again below.
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path("locked").qstring()));
        ASSERT_TRUE(QDir().mkpath(path("sticky").qstring()));
        ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);
        writeBytes(c.fileName, "the old page, longer than the new one\r\n");
        // Every file starts at mode 0644, which is also the expected mode in the cases whose
        // preparation sets no mode.
        ASSERT_EQ(chmod(c.fileName.toUtf8().c_str(), 0644), 0);
        c.prepare();
        const struct stat before = statusOf(c.fileName);

        TStringList list;
        list.Add("c-e-g-bb,10");
        {
            // Only the save runs as c.user; the checks that follow run as root again.
            FileAccessAs user(c.user);
            list.SaveToFile(c.fileName);
        }
        EXPECT_EQ(readBytes(c.fileName), "c-e-g-bb,10\r\n");
        const struct stat after = statusOf(c.fileName);
        // Only the permission bits are compared; the 04751 case checks that the setuid bit
        // survives a replacing save.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        // The link count must not change, so a save must not drop a second name.
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        // Only the hard-link case has a second name, and the new text must be read through it too.
        if (before.st_nlink > 1) {
            EXPECT_EQ(readBytes(otherName), "c-e-g-bb,10\r\n");
        }
        // Gives locked its write bit back, so that the next removeRecursively can empty it.
        chmod(path("locked").toUtf8().c_str(), 0755);
    }
}

// With a 50-byte size limit every save here fails partway through; the file must still read
// exactly as before, and the folder must hold no extra entry.
TEST_F(TStringListFile, FailedSaveLeavesTheEarlierFileWhole) {
    const UnicodeString fileName = path("data.txt");
    TStringList earlier;
    earlier.Add("c-e-g-bba-c-e-g-,10,29");
    earlier.SaveToFile(fileName);
    const std::string before = readBytes(fileName);
    // Replaced atomically, then written in place (a second name makes it so).
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        if (linked) {
            // The second name stays for the rest of the test, and the folder listing below expects
            // it.
            ASSERT_EQ(link(fileName.toUtf8().c_str(), path("link").toUtf8().c_str()), 0);
        }

        // A short text that a write buffer would hold whole, and one that would not.
        for (const int lineCount : {2, 2000}) {
            // Each line is 100 x characters plus CR LF, so the file would hold 204 bytes or 204000
            // bytes, and both are past the limit.
            TStringList longer;
            for (int i = 0; i < lineCount; ++i)
                longer.Add(UnicodeString(QString(100, u'x')));
            {
                // The limit lasts only for the save and is lifted before the checks read the file.
                FileSizeLimit limit(50);
                try {
                    longer.SaveToFile(fileName);
                    ADD_FAILURE() << lineCount << " lines saved beyond the size limit";
                } catch (const EFCreateError& error) {
                    EXPECT_EQ(error.Message,
                              "Cannot write file \"" + fileName + "\": " + because(EFBIG) + ".");
                }
            }
            EXPECT_EQ(readBytes(fileName), before) << lineCount;
            // Nor is a half-written copy left beside it.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      linked ? QStringList({"data.txt", "link"}) : QStringList({"data.txt"}));
        }
    }
}

// Every refused load must raise EFOpenError naming the file and the reason, and must leave the
// list's one line in place.
TEST_F(TStringListFile, FailedLoadNamesTheFileAndReasonAndKeepsTheLines) {
    writeBytes(path("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Nothing writes to it: reading it would wait for ever.
    makeFifo(path("fifo"));
    makeDevice(path("null"));
    makeSocket(path("socket"));
    // Sparse: no disk space taken.
    for (const long long size : {TStringList::MaxFileBytes + 1, 3LL << 30}) {
        const UnicodeString name = path(QString::number(size));
        writeBytes(name, "");
        // truncate lengthens the empty file without writing data. MaxFileBytes + 1 is the smallest
        // size that must be refused, and 3 << 30 (3221225472) is beyond INT_MAX.
        ASSERT_EQ(truncate(name.toUtf8().c_str(), off_t(size)), 0) << strerror(errno);
    }
    // Builds the reason for a size, for example "it has 3221225472 bytes, more than the limit of "
    // followed by MaxFileBytes and " bytes".
    auto tooLarge = [](long long size) {
        return "it has " + UnicodeString(QString::number(size)) +
               " bytes, more than the limit of " +
               UnicodeString(QString::number(TStringList::MaxFileBytes)) + " bytes";
    };
    const std::pair<UnicodeString, UnicodeString> cases[] = {
        {"", "No file name given"},
        {path("data.txt"), because(ENOENT)},
        {path("folder"), because(EISDIR)},
        {path("plain/data.txt"), because(ENOTDIR)},
        {path("fifo"), aFifo},
        {path("null"), aDevice},
        {"/dev/zero", aDevice},
        {path("socket"), aSocket},
        {path(QString::number(TStringList::MaxFileBytes + 1)),
         tooLarge(TStringList::MaxFileBytes + 1)},
        {path(QString::number(3LL << 30)), tooLarge(3LL << 30)},
    };
    for (const auto& [fileName, reason] : cases) {
        TStringList list;
        list.Add("kept");
        try {
            list.LoadFromFile(fileName);
            ADD_FAILURE() << "loaded " << fileName;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message, "Cannot open file \"" + fileName + "\": " + reason + ".");
        }
        // The list still holds its one line after each refused load.
        EXPECT_EQ(linesOf(list), std::vector<QString>{"kept"}) << fileName;
    }
}

TEST_F(TStringListFile, SaveRefusesANameThatLeadsNowhereAndWritesThroughALink) {
    // loop1 and loop2 point at each other, so resolving either ends in ELOOP; link points at
    // data.txt by a relative name.
    ASSERT_EQ(symlink("loop2", path("loop1").toUtf8().c_str()), 0);
    ASSERT_EQ(symlink("loop1", path("loop2").toUtf8().c_str()), 0);
    ASSERT_EQ(symlink("data.txt", path("link").toUtf8().c_str()), 0);
    writeBytes(path("data.txt"), "the old page\r\n");
    TStringList list;
    list.Add("c-e-g-bb,10");

    try {
        list.SaveToFile(path("loop1"));
        ADD_FAILURE() << "saved to a loop of links";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message,
                  "Cannot create file \"" + path("loop1") + "\": " + because(ELOOP) + ".");
    }
    // A save through link must write data.txt and leave link a symbolic link.
    list.SaveToFile(path("link"));

    for (const char* name : {"loop1", "loop2", "link"}) {
        struct stat status {};
        EXPECT_TRUE(lstat(path(name).toUtf8().c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            << name << " is no longer a link";
    }
    EXPECT_EQ(readBytes(path("data.txt")), "c-e-g-bb,10\r\n");
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"data.txt", "link", "loop1", "loop2"}));
}

namespace {

// A user's own extended attribute and an ACL letting user 65534 read and
// write, in the kernel's form of system.posix_acl_access.
QByteArray aclLetting65534Write() {
    // Two 16-bit fields and a 32-bit id take eight bytes with no padding, so each entry can be
    // appended as its raw bytes.
    struct Entry {
        quint16 tag, permissions;
        quint32 id;
    };
    const quint32 none = 0xFFFFFFFF;
    const Entry entries[] = {
        {0x01, 6, none}, {0x02, 6, 65534}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none},
    };
    // A four-byte header comes first, and then the five entries: 4 + 5 x 8 = 44 bytes in all.
    QByteArray acl(4, '\0');
    acl[0] = 2; // the format's version, little-endian
    for (const Entry& entry : entries)
        acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return acl;
}

// listxattr fills names with zero-terminated names one after another. The loop steps past each
// name and its zero, and reads each value into a 4096-byte buffer that is then cut to the length
// returned.
std::map<std::string, QByteArray> attributesOf(const UnicodeString& fileName) {
    std::map<std::string, QByteArray> attributes;
    const std::string name = fileName.toUtf8();
    char names[4096];
    const ssize_t size = listxattr(name.c_str(), names, sizeof names);
    EXPECT_GE(size, 0) << strerror(errno);
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(names + at)) + 1) {
        QByteArray value(4096, '\0');
        const ssize_t got = getxattr(name.c_str(), names + at, value.data(), size_t(value.size()));
        EXPECT_GE(got, 0) << names + at;
        attributes[names + at] = value.left(got);
    }
    return attributes;
}

} // namespace

TEST_F(TStringListFile, SaveKeepsExtendedAttributesAndTheAcl) {
    const UnicodeString fileName = path("data.txt");
    const std::string name = fileName.toUtf8();
    writeBytes(fileName, "the old page\r\n");
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    if (setxattr(name.c_str(), "user.note", "kept", 4, 0) != 0 ||
        setxattr(name.c_str(), "system.posix_acl_access", aclLetting65534Write().constData(),
                 size_t(aclLetting65534Write().size()), 0) != 0)
        GTEST_SKIP() << "the folder's file system takes no extended attributes or ACL here: "
                     << strerror(errno);
    // Only root may set these; a save by a user without that right cannot
    // give them to a new file, so it writes in place.
    ASSERT_EQ(setxattr(name.c_str(), "security.note", "root's", 6, 0), 0) << strerror(errno);
    const auto before = attributesOf(fileName);
    // The user attribute, the ACL and the security attribute: three in all.
    ASSERT_EQ(before.size(), 3u);
    // Lets other users pass through the folder for the save as user 65534 below.
    ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);

    TStringList list;
    list.Add("c-e-g-bb,10");
    list.SaveToFile(fileName);
    const struct stat replaced = statusOf(fileName);
    EXPECT_EQ(readBytes(fileName), "c-e-g-bb,10\r\n");
    EXPECT_EQ(attributesOf(fileName), before);
    EXPECT_EQ(replaced.st_mode & 07777, 0660u);

    // The user the ACL lets write the file still may (in place: the folder
    // takes no new file of theirs).
    list.Add("a-c-e-g-,29");
    {
        FileAccessAs user(65534);
        list.SaveToFile(fileName);
    }
    EXPECT_EQ(readBytes(fileName), "c-e-g-bb,10\r\na-c-e-g-,29\r\n");
    EXPECT_EQ(attributesOf(fileName), before);

    // Without the right to set security.note.
    const pid_t child = startChild([&] {
        // Drops only CAP_SYS_ADMIN from the effective set. Capabilities come as two 32-bit words,
        // so CAP_SYS_ADMIN, which is 21, is word 0, bit 21.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[2]{};
        // Each nonzero return says which step went wrong: 2 for reading the capabilities, 3 for
        // setting them, 4 for a refused save.
        if (syscall(SYS_capget, &header, capabilities) != 0)
            return 2;
        capabilities[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
        if (syscall(SYS_capset, &header, capabilities) != 0)
            return 3;
        TStringList again;
        again.Add("f-a-c-eb,20");
        try {
            again.SaveToFile(fileName);
        } catch (const Exception&) {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(endOf(child), "exit 0");
    EXPECT_EQ(readBytes(fileName), "f-a-c-eb,20\r\n");
    EXPECT_EQ(attributesOf(fileName), before);
    // The inode is the same as after the first save: without that right, the save wrote in place.
    EXPECT_EQ(statusOf(fileName).st_ino, replaced.st_ino);
}

TEST_F(TStringListFile, ASaveOrReadWaitsForAnotherCopysSaveAndGivesUp) {
    const QByteArray earlier = "the earlier page, a whole line of it\r\n";
    const QByteArray held = "the page another copy is writing\r\n";
    const UnicodeString locked = ": another program kept it locked for 2 seconds.";
    // Each returns 0 where it went as it should.
    auto saving = [&](const UnicodeString& fileName) {
        // fileName is captured by value because the step runs later, in the forked child, after
        // this call has returned.
        return [&, fileName] {
            TStringList list;
            list.Add("c-e-g-bb,10");
            try {
                list.SaveToFile(fileName);
                return 1;
            } catch (const EFCreateError& error) {
                return error.Message == "Cannot create file \"" + fileName + "\"" + locked ? 0 : 2;
            }
        };
    };
    // When refused is set, 0 only for the lock's message; otherwise 0 only when the load succeeds
    // and gives held's text.
    auto reading = [&](const UnicodeString& fileName, bool refused) {
        return [&, fileName, refused] {
            TStringList list;
            try {
                list.LoadFromFile(fileName);
                return refused || list.Text().toUtf8() != held.toStdString() ? 1 : 0;
            } catch (const EFOpenError& error) {
                return refused && error.Message == "Cannot open file \"" + fileName + "\"" + locked
                           ? 0
                           : 2;
            }
        };
    };
    // Written in place (a second name) and replaced, side by side.
    struct Held {
        UnicodeString fileName;
        int other = -1; // the other copy's descriptor
        std::vector<pid_t> children;
    };
    // linked.txt gets a second name below, so saves to it write in place, while single.txt is
    // replaced.
    Held files[] = {{path("linked.txt"), -1, {}}, {path("single.txt"), -1, {}}};
    for (Held& file : files) {
        writeBytes(file.fileName, earlier);
        // Another copy of the program inside its write: half its page is there.
        file.other = open(file.fileName.toUtf8().c_str(), O_WRONLY);
        ASSERT_GE(file.other, 0);
        ASSERT_EQ(flock(file.other, LOCK_EX), 0);
        // Only the first 10 bytes of held are written, as a copy caught partway through; the rest
        // is written once both children have ended.
        ASSERT_EQ(pwrite(file.other, held.constData(), 10, 0), 10);
    }
    ASSERT_EQ(link(path("linked.txt").toUtf8().c_str(), path("link").toUtf8().c_str()), 0);
    for (Held& file : files)
        file.children = {startChild(saving(file.fileName)),
                         startChild(reading(file.fileName, true))};
    for (Held& file : files) {
        SCOPED_TRACE(file.fileName.toUtf8());
        EXPECT_EQ(endOf(file.children[0]), "exit 0")
            << "the save did not give up with the lock's message";
        EXPECT_EQ(endOf(file.children[1]), "exit 0")
            << "the read did not give up with the lock's message";
        // With the children done, the other copy finishes: it writes the rest of held and
        // truncates to its length, which cuts off the longer tail of earlier.
        ASSERT_EQ(pwrite(file.other, held.constData() + 10, size_t(held.size() - 10), 10),
                  held.size() - 10);
        ASSERT_EQ(ftruncate(file.other, held.size()), 0);
        // Neither child changed the file while the lock was held.
        EXPECT_EQ(readBytes(file.fileName), held.toStdString());
    }

    // The other copy reading: further reads go on, a save waits and gives up.
    for (Held& file : files) {
        // The lock becomes shared: another reader's shared lock is granted at once, but a writer's
        // exclusive lock still is not.
        ASSERT_EQ(flock(file.other, LOCK_SH), 0);
        file.children = {startChild(saving(file.fileName)),
                         startChild(reading(file.fileName, false))};
    }
    for (Held& file : files) {
        SCOPED_TRACE(file.fileName.toUtf8());
        EXPECT_EQ(endOf(file.children[0]), "exit 0");
        EXPECT_EQ(endOf(file.children[1]), "exit 0");
        close(file.other);
        EXPECT_EQ(readBytes(file.fileName), held.toStdString());
    }
    // The save attempts kept the second name, so linked.txt still has two links.
    EXPECT_EQ(statusOf(path("linked.txt")).st_nlink, 2u);
}

// The name is checked to be a regular file, then swapped for a FIFO with no
// other end before it is opened: the open must neither hang nor read it as an
// empty file. In a process of its own, so that a hang ends in its alarm.
TEST_F(TStringListFile, ANameSwappedForAFifoAfterTheCheckIsRefused) {
    ExpectInFreshProcess([&] {
        alarm(10);
        const UnicodeString fileName = path("data.txt");
        for (const bool saving : {false, true}) {
            SCOPED_TRACE(saving ? "save" : "open");
            // Remade as a regular file each round, because the round before left a FIFO in its
            // place.
            unlink(fileName.toUtf8().c_str());
            writeBytes(fileName, "c-e-g-bb,10\r\n");
            std::strcpy(swapAtOpen, fileName.toUtf8().c_str());
            const int swapsBefore = swapsDone;
            TStringList list;
            list.Add("kept");
            try {
                if (saving)
                    list.SaveToFile(fileName);
                else
                    list.LoadFromFile(fileName);
                ADD_FAILURE() << "a FIFO was taken for the file";
            } catch (const Exception& error) {
                EXPECT_EQ(error.Message, UnicodeString(saving ? "Cannot create" : "Cannot open") +
                                             " file \"" + fileName + "\": " + aFifo + ".");
            }
            // Exactly one swap per round shows that the open went through open64.
            EXPECT_EQ(swapsDone, swapsBefore + 1) << "the open was not seen";
            EXPECT_EQ(linesOf(list), std::vector<QString>{"kept"});
            struct stat status {};
            // The FIFO is still there, so neither the load nor the save replaced it.
            EXPECT_TRUE(stat(fileName.toUtf8().c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
        }
    });
}

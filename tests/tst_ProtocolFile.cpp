// Writing the protocol file: the bytes, writes cut short, and every kind of
// target a user can name in the save dialog. Every save row compares the
// whole scratch folder before and after: bytes, mode, owner, links, other
// names and extended attributes, and that nothing was left beside it.
#include "core/ProtocolFile.h"
#include "core/ProtocolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char* const kSession[] = { "--- Start ---", "00:00:03,27 (Zw.Z. 1)", "00:00:05,80 (Stop)", "--- Reset ---", "",
    "Autostart-Sequenz eingeleitet", "--- Start ---" };
const QByteArray kSessionBytes = "--- Start ---\r\n00:00:03,27 (Zw.Z. 1)\r\n00:00:05,80 (Stop)\r\n--- Reset ---\r\n\r\n"
                                 "Autostart-Sequenz eingeleitet\r\n--- Start ---\r\n";
const QByteArray kOldBytes = "keep me\r\n";
// A protocol of 20 000 splits: 460 000 bytes, written in pieces of 64 KiB.
constexpr int kLongLines = 20'000;
const QByteArray kLongLine = "00:00:03,27 (Zw.Z. 1)\r\n";
constexpr qint64 kLongBytes = 23 * kLongLines;
// Run as an unprivileged user, the test saves the session to this path.
constexpr const char* kSaveAsUser = "ZEITQUELL_SAVE_AS_USER";
constexpr uid_t kNobody = 65534;

zeitquell::ProtocolStore Session()
{
    zeitquell::ProtocolStore lines;
    for (const char* line : kSession)
        lines.Append(line);
    return lines;
}

zeitquell::ProtocolStore LongProtocol()
{
    zeitquell::ProtocolStore lines;
    for (int n = 0; n < kLongLines; ++n)
        lines.Append("00:00:03,27 (Zw.Z. 1)");
    return lines;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The user's own extended attributes of a file, name=value, sorted.
QByteArray UserAttributes(const QByteArray& path)
{
    char names[4096];
    const ssize_t size = llistxattr(path.constData(), names, sizeof names);
    QList<QByteArray> found;
    for (ssize_t at = 0; at < size; at += ssize_t(strlen(names + at)) + 1) {
        if (strncmp(names + at, "user.", 5) != 0)
            continue;
        char value[256];
        const ssize_t length = lgetxattr(path.constData(), names + at, value, sizeof value);
        found << QByteArray(names + at) + '=' + QByteArray(value, int(std::max<ssize_t>(length, 0)));
    }
    std::sort(found.begin(), found.end());
    return found.join(',');
}

// Every entry of a folder tree: what it is, its mode, owner and group, its
// user attributes, and what it holds or points to.
QMap<QString, QByteArray> Snapshot(const QString& folder, const QString& prefix = {})
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        struct stat status { };
        if (lstat(Encoded(path).constData(), &status) != 0)
            continue;
        const QString key = prefix + name;
        QByteArray entry = QByteArray::number(status.st_mode & 07777, 8) + ' ' + QByteArray::number(status.st_uid) + ':'
            + QByteArray::number(status.st_gid) + ' ' + UserAttributes(Encoded(path)) + ' ';
        if (S_ISLNK(status.st_mode)) {
            entry += "link to " + Encoded(QFileInfo(path).symLinkTarget());
        } else if (S_ISDIR(status.st_mode)) {
            entry += "folder";
            entries.insert(Snapshot(path, key + u'/'));
        } else if (S_ISREG(status.st_mode)) {
            entry += ReadAll(path);
        } else {
            entry += "special " + QByteArray::number(status.st_mode & S_IFMT, 8);
        }
        entries[key] = entry;
    }
    return entries;
}

// The snapshot entry of a regular file with these bytes instead.
QByteArray WithBytes(const QByteArray& entry, const QByteArray& bytes)
{
    const int third = entry.indexOf(' ', entry.indexOf(' ', entry.indexOf(' ') + 1) + 1);
    return entry.left(third + 1) + bytes;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Sets or clears an inode flag (append-only, immutable) as chattr does.
bool SetInodeFlag(const QString& path, int flag, bool on)
{
    const int fd = open(Encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

// Runs its actions when the row ends, whatever happened.
struct Undo {
    ~Undo()
    {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            (*step)();
    }
    std::vector<std::function<void()>> steps;
};

// Saves as nobody, through this very test program run again (root may
// write anywhere, so the cases of an ordinary user need one).
zeitquell::ProtocolSave SaveAsNobody(const QString& program, const QString& path)
{
    QProcess asUser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSaveAsUser), path);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    asUser.setProcessEnvironment(environment);
    asUser.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("--"), program });
    if (!asUser.waitForFinished(60'000) || asUser.exitStatus() != QProcess::NormalExit)
        return { false, "the unprivileged run did not finish" };
    const QByteArray said = asUser.readAllStandardOutput().trimmed();
    return { asUser.exitCode() == 0, said.toStdString() };
}

}  // namespace

class TestProtocolFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesEveryLineWithCrLf();
    void writeCutShortStops_data();
    void writeCutShortStops();
    void savesOrFailsWithItsReason_data();
    void savesOrFailsWithItsReason();

private:
    // The test program where nobody may run it.
    QTemporaryDir programCopy_;
    QString program_;
};

void TestProtocolFile::initTestCase()
{
    // A file size limit ends the process unless the signal is ignored, as
    // the program ignores it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (geteuid() == 0) {
        QVERIFY(programCopy_.isValid());
        program_ = programCopy_.filePath(QStringLiteral("tst_ProtocolFile"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program_));
        QCOMPARE(chmod(Encoded(programCopy_.path()).constData(), 0755), 0);
    }
}

void TestProtocolFile::writesEveryLineWithCrLf()
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("written.txt"));
    for (const bool empty : { false, true }) {
        const int fd = open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(zeitquell::WriteProtocol(empty ? zeitquell::ProtocolStore() : Session(), fd));
        close(fd);
        QCOMPARE(ReadAll(path), empty ? QByteArray() : kSessionBytes);
    }
}

void TestProtocolFile::writeCutShortStops_data()
{
    QTest::addColumn<qint64>("capacity");
    // The kernel cuts the write at a file size limit, as a full disk does.
    QTest::addRow("nothing fits") << qint64(0);
    QTest::addRow("inside the first piece") << qint64(1000);
    QTest::addRow("just short of one piece") << qint64(64 * 1024 - 1);
    QTest::addRow("in a later piece") << qint64(300'000);
    QTest::addRow("one byte short of the whole") << kLongBytes - 1;
}

void TestProtocolFile::writeCutShortStops()
{
    QFETCH(qint64, capacity);
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("cut.txt"));
    const int fd = open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit limit = original;
    limit.rlim_cur = rlim_t(capacity);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = zeitquell::WriteProtocol(LongProtocol(), fd);
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &original);
    close(fd);

    QVERIFY(!written);
    QCOMPARE(error, EFBIG);
    QCOMPARE(ReadAll(path), kLongLine.repeated(kLongLines).left(capacity));
}

void TestProtocolFile::savesOrFailsWithItsReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    // The files that must hold the new bytes, comma-separated; none: the save fails.
    QTest::addColumn<QString>("written");
    // Which way an existing file was saved: a new file renamed over it, or in place.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("reason");

    const QString name250 = QString(246, u'a') + QStringLiteral(".txt");
    const QString name255 = QString(251, u'c') + QStringLiteral(".txt");
    const QString name256 = QString(252, u'b') + QStringLiteral(".txt");
    const QString longPath = (QString(200, u'd') + u'/').repeated(21) + QStringLiteral("lauf.txt");

    // clang-format off
    // Through a temporary file, renamed over the old one.
    QTest::addRow("new file") << "" << "new.txt" << "new.txt" << "new" << "";
    QTest::addRow("over a file") << "" << "plain.txt" << "plain.txt" << "replaced" << "";
    QTest::addRow("over a 0600 file, setgid 2751 too") << "modes" << "private.txt,shared.txt"
                                                       << "private.txt,shared.txt" << "replaced" << "";
    QTest::addRow("over a link to a file in another folder") << "link to other" << "link.txt" << "other/target.txt" << "replaced" << "";
    QTest::addRow("over a short link to a 250-byte name") << "link to long" << "link.txt" << name250 << "replaced" << "";
    QTest::addRow("new 250-byte name") << "" << name250 << name250 << "new" << "";
    QTest::addRow("over a 250-byte name") << "long" << name250 << name250 << "replaced" << "";
    QTest::addRow("over a 255-byte name") << "long" << name255 << name255 << "replaced" << "";
    QTest::addRow("a 255-byte name against a file size limit")
        << "long, limit" << name255 << "" << "" << "Dateigrößenbeschränkung";
    QTest::addRow("a dangling link creates its target") << "dangling" << "link.txt" << "other/new.txt" << "new" << "";
    QTest::addRow("as root, another user's file, its attribute kept") << "nobody's" << "nobody.txt" << "nobody.txt" << "replaced" << "";
    QTest::addRow("a full disk, through a temporary file") << "full" << "mnt/old.txt" << "" << "" << "nicht genug Platz";

    // In place, after reserving the whole new size.
    QTest::addRow("a hard-linked file, both names") << "hard link" << "plain.txt" << "plain.txt,twin.txt" << "in place" << "";
    QTest::addRow("a hard-linked file against a file size limit")
        << "hard link, limit" << "plain.txt" << "" << "" << "Dateigrößenbeschränkung";
    QTest::addRow("a full disk, in place") << "full, hard link" << "mnt/old.txt" << "" << "" << "nicht genug Platz";
    QTest::addRow("a file in a folder that takes no new file") << "immutable folder" << "locked/file.txt"
                                                              << "locked/file.txt" << "in place" << "";
    QTest::addRow("a writable file in a locked folder, as a user") << "locked, user" << "locked/file.txt"
                                                                  << "locked/file.txt" << "in place" << "";
    QTest::addRow("another user's file in a sticky folder, as a user") << "sticky, user" << "sticky/root.txt"
                                                                      << "sticky/root.txt" << "in place" << "";
    QTest::addRow("the user's file of another group, as a user") << "group, user" << "own/grouped.txt"
                                                                << "own/grouped.txt" << "in place" << "";

    // Refused, nothing touched.
    QTest::addRow("new file in a locked folder, as a user") << "locked, user" << "locked/new.txt" << ""
                                                           << "" << "darf nicht geschrieben werden";
    QTest::addRow("new file in an immutable folder") << "immutable folder" << "locked/new.txt" << ""
                                                    << "" << "darf keine Datei angelegt werden";
    QTest::addRow("an append-only file") << "append-only" << "plain.txt" << "" << "" << "darf nur verlängert werden";
    QTest::addRow("a read-only mount") << "read-only" << "ro/plain.txt" << "" << "" << "nur zum Lesen eingehängt";
    QTest::addRow("a dangling link into a missing folder") << "dangling far" << "link.txt" << ""
                                                          << "" << "/nowhere“ existiert nicht";
    QTest::addRow("a link loop") << "loop" << "loop1" << "" << "" << "führen im Kreis";
    QTest::addRow("a link loop in the folder path") << "folder loop" << "loopdir/lauf.txt" << "" << "" << "führen im Kreis";
    QTest::addRow("name longer than 255 bytes") << "" << name256 << "" << "" << "länger als 255 Bytes";
    QTest::addRow("path longer than 4096 bytes") << "" << longPath << "" << "" << "Der Pfad ist länger";
    QTest::addRow("a folder whose name is not UTF-8") << "not utf-8" << "\uFFFD-ordner/lauf.txt" << ""
                                                     << "" << "kein gültiges UTF-8";
    QTest::addRow("over a FIFO") << "fifo" << "pipe.txt" << "" << "" << "ist eine benannte Pipe, keine gewöhnliche Datei";
    QTest::addRow("over a link to a device") << "device" << "device.txt" << "" << "" << "ist ein Gerät, keine gewöhnliche Datei";
    QTest::addRow("over a link to a file of the kernel") << "kernel" << "kernel.txt" << ""
                                                        << "" << "ist eine Datei des Systemkerns";
    QTest::addRow("missing folder") << "" << "nowhere/protocol.txt" << "" << "" << "existiert nicht";
    QTest::addRow("path under a regular file") << "" << "plain.txt/protocol.txt" << "" << "" << "ist eine Datei, kein Ordner";
    QTest::addRow("folder as target") << "" << "folder" << "" << "" << "Das Ziel ist ein Ordner";
    // clang-format on
}

void TestProtocolFile::savesOrFailsWithItsReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QString, way);
    QFETCH(QString, reason);

    const bool root = geteuid() == 0;
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const auto at = [&dir](const QString& name) { return Encoded(dir.filePath(name)); };
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("plain.txt")), kOldBytes));
    QVERIFY(dir.mkpath(QStringLiteral("folder/inside")));
    QVERIFY(dir.mkpath(QStringLiteral("other")));
    Undo undo;
    const bool asUser = setup.endsWith(u", user");
    const bool limited = setup.endsWith(u", limit");
    // Larger than a disk's last free block, or than the file size limit.
    const bool longProtocol = limited || setup.startsWith(u"full");
    const QStringList targets = target.split(u',');

    if (setup == u"modes") {
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("private.txt")), kOldBytes));
        QCOMPARE(chmod(at(QStringLiteral("private.txt")), 0600), 0);
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("shared.txt")), kOldBytes));
        QCOMPARE(chmod(at(QStringLiteral("shared.txt")), 02751), 0);
    } else if (setup == u"link to other") {
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("other/target.txt")), kOldBytes));
        QCOMPARE(symlink("other/target.txt", at(QStringLiteral("link.txt"))), 0);
    } else if (setup == u"link to long") {
        const QString name250 = QString(246, u'a') + QStringLiteral(".txt");
        QVERIFY(WriteFile(dir.filePath(name250), kOldBytes));
        QCOMPARE(symlink(Encoded(name250).constData(), at(QStringLiteral("link.txt"))), 0);
    } else if (setup.startsWith(u"long")) {
        QVERIFY(WriteFile(dir.filePath(target), kOldBytes));
    } else if (setup == u"dangling") {
        QCOMPARE(symlink("other/new.txt", at(QStringLiteral("link.txt"))), 0);
    } else if (setup == u"dangling far") {
        QCOMPARE(symlink("nowhere/new.txt", at(QStringLiteral("link.txt"))), 0);
    } else if (setup == u"loop") {
        QCOMPARE(symlink("loop2", at(QStringLiteral("loop1"))), 0);
        QCOMPARE(symlink("loop1", at(QStringLiteral("loop2"))), 0);
    } else if (setup == u"folder loop") {
        QCOMPARE(symlink("loopdir2", at(QStringLiteral("loopdir"))), 0);
        QCOMPARE(symlink("loopdir", at(QStringLiteral("loopdir2"))), 0);
    } else if (setup.startsWith(u"hard link")) {
        QCOMPARE(link(at(QStringLiteral("plain.txt")), at(QStringLiteral("twin.txt"))), 0);
    } else if (setup == u"nobody's") {
        if (!root)
            QSKIP("only root can give a file to another user");
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("nobody.txt")), kOldBytes));
        QCOMPARE(chown(at(QStringLiteral("nobody.txt")), kNobody, kNobody), 0);
        QCOMPARE(chmod(at(QStringLiteral("nobody.txt")), 02751), 0);
        if (setxattr(at(QStringLiteral("nobody.txt")), "user.zeitquell", "kept", 4, 0) != 0)
            QSKIP("this file system keeps no user attributes");
    } else if (setup.startsWith(u"full") || setup == u"read-only") {
        if (!root)
            QSKIP("only root may mount");
        const bool readOnly = setup == u"read-only";
        const QString mountPoint = dir.filePath(readOnly ? QStringLiteral("ro") : QStringLiteral("mnt"));
        QVERIFY(dir.mkpath(mountPoint));
        const QByteArray point = Encoded(mountPoint);
        if (readOnly) {
            if (mount(Encoded(dir.path()).constData(), point.constData(), nullptr, MS_BIND, nullptr) != 0)
                QSKIP("this machine does not allow mounting");
            undo.steps.push_back([point]() { umount2(point.constData(), MNT_DETACH); });
            QCOMPARE(mount(nullptr, point.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
            // The folder seen through the mount point is the scratch folder itself.
            QCOMPARE(target, QStringLiteral("ro/plain.txt"));
        } else {
            if (mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("this machine does not allow mounting");
            undo.steps.push_back([point]() { umount2(point.constData(), MNT_DETACH); });
            QVERIFY(WriteFile(dir.filePath(QStringLiteral("mnt/old.txt")), kOldBytes));
            if (setup == u"full, hard link")
                QCOMPARE(link(at(QStringLiteral("mnt/old.txt")), at(QStringLiteral("mnt/twin.txt"))), 0);
            // Filled to the last block.
            QFile filler(dir.filePath(QStringLiteral("mnt/filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (filler.write(QByteArray(512, 'f')) == 512) { }
        }
    } else if (setup == u"append-only") {
        if (!SetInodeFlag(dir.filePath(QStringLiteral("plain.txt")), FS_APPEND_FL, true))
            QSKIP("this file system or user cannot make a file append-only");
        undo.steps.push_back([&]() { SetInodeFlag(dir.filePath(QStringLiteral("plain.txt")), FS_APPEND_FL, false); });
    } else if (setup == u"immutable folder") {
        QVERIFY(dir.mkpath(QStringLiteral("locked")));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("locked/file.txt")), kOldBytes));
        if (!SetInodeFlag(dir.filePath(QStringLiteral("locked")), FS_IMMUTABLE_FL, true))
            QSKIP("this file system or user cannot make a folder immutable");
        undo.steps.push_back([&]() { SetInodeFlag(dir.filePath(QStringLiteral("locked")), FS_IMMUTABLE_FL, false); });
    } else if (setup == u"fifo") {
        QCOMPARE(mkfifo(at(target), 0644), 0);
    } else if (setup == u"device") {
        // A node of the scratch folder's own, never one under /dev.
        if (mknod(at(QStringLiteral("full")), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QSKIP("this machine does not allow making a device node");
        QCOMPARE(symlink("full", at(target)), 0);
    } else if (setup == u"kernel") {
        // Of this process only: its name, were it ever written.
        QCOMPARE(symlink("/proc/self/comm", at(target)), 0);
    } else if (setup == u"not utf-8") {
        const QByteArray folder = Encoded(dir.path()) + "/\xff-ordner";
        QCOMPARE(mkdir(folder.constData(), 0755), 0);
        // Qt cannot name it to remove it.
        undo.steps.push_back([folder]() { rmdir(folder.constData()); });
    }

    if (asUser) {
        if (!root)
            QSKIP("the cases of another user need root to set them up");
        // The user's folders, as root makes them: they may only be read and searched.
        QCOMPARE(chmod(Encoded(dir.path()).constData(), 0755), 0);
        if (setup == u"locked, user") {
            QVERIFY(dir.mkpath(QStringLiteral("locked")));
            QVERIFY(WriteFile(dir.filePath(QStringLiteral("locked/file.txt")), kOldBytes));
            QCOMPARE(chown(at(QStringLiteral("locked/file.txt")), kNobody, kNobody), 0);
            QCOMPARE(chown(at(QStringLiteral("locked")), kNobody, kNobody), 0);
            QCOMPARE(chmod(at(QStringLiteral("locked")), 0555), 0);
        } else if (setup == u"sticky, user") {
            QVERIFY(dir.mkpath(QStringLiteral("sticky")));
            QCOMPARE(chmod(at(QStringLiteral("sticky")), 01777), 0);
            QVERIFY(WriteFile(dir.filePath(QStringLiteral("sticky/root.txt")), kOldBytes));
            QCOMPARE(chmod(at(QStringLiteral("sticky/root.txt")), 0666), 0);
        } else if (setup == u"group, user") {
            QVERIFY(dir.mkpath(QStringLiteral("own")));
            QCOMPARE(chown(at(QStringLiteral("own")), kNobody, kNobody), 0);
            QVERIFY(WriteFile(dir.filePath(QStringLiteral("own/grouped.txt")), kOldBytes));
            QCOMPARE(chown(at(QStringLiteral("own/grouped.txt")), kNobody, 0), 0);
            QCOMPARE(chmod(at(QStringLiteral("own/grouped.txt")), 0664), 0);
        }
    }

    const QMap<QString, QByteArray> before = Snapshot(dir.path());
    const auto inode = [&dir](const QString& name) {
        struct stat status { };
        return stat(Encoded(dir.filePath(name)).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    QList<ino_t> inodesBefore;
    for (const QString& name : targets)
        inodesBefore << inode(name);
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    QList<zeitquell::ProtocolSave> results;
    for (const QString& name : targets) {
        const QString path = dir.filePath(name);
        if (asUser) {
            results << SaveAsNobody(program_, path);
            continue;
        }
        // Larger than the old file, smaller than the new protocol.
        rlimit limit = original;
        limit.rlim_cur = 4096;
        if (limited)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        results << zeitquell::SaveProtocol(longProtocol ? LongProtocol() : Session(), Encoded(path).toStdString());
        setrlimit(RLIMIT_FSIZE, &original);
    }

    QMap<QString, QByteArray> expected = before;
    for (const QString& name : written.split(u',', Qt::SkipEmptyParts)) {
        if (expected.contains(name)) {
            expected[name] = WithBytes(expected[name], kSessionBytes);
        } else {
            expected[name] = QByteArray::number(NewFileMode(), 8) + ' ' + QByteArray::number(geteuid()) + ':'
                + QByteArray::number(getegid()) + "  " + kSessionBytes;
        }
    }
    QCOMPARE(Snapshot(dir.path()), expected);  // and no temporary file anywhere
    for (qsizetype n = 0; n < targets.size() && !way.isEmpty(); ++n) {
        if (way == u"replaced")
            QVERIFY2(inode(targets[n]) != inodesBefore[n], "written in place, not replaced");
        else if (way == u"in place")
            QVERIFY2(inode(targets[n]) == inodesBefore[n], "replaced, not written in place");
    }
    for (const zeitquell::ProtocolSave& result : results) {
        const QString said = QString::fromStdString(result.failureReason);
        QVERIFY2(result.saved == !written.isEmpty(), qPrintable(said));
        if (written.isEmpty())
            QVERIFY2(said.contains(reason), qPrintable(said));
        else
            QCOMPARE(said, QString());
    }
}

int main(int argc, char** argv)
{
    // The save of an unprivileged run, see SaveAsNobody.
    if (const char* path = getenv(kSaveAsUser)) {
        const zeitquell::ProtocolSave result = zeitquell::SaveProtocol(Session(), path);
        std::puts(result.failureReason.c_str());
        return result.saved ? 0 : 3;
    }
    QCoreApplication app(argc, argv);
    TestProtocolFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProtocolFile.moc"

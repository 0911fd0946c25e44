// Writing the protocol file: the bytes, writes cut short, every kind of
// target a user can name in the save dialog, and what another user or
// program can do before and during a save (links planted in shared folders,
// a folder swapped, a second save, a lease, a failing or full disk). Every
// save row compares the whole scratch folder before and after: bytes, mode,
// owner, links, other names and extended attributes, and that nothing was
// left beside it.
#include "Files.h"
#include "WriteHooks.h"
#include "core/ProtocolEntries.h"
#include "core/ProtocolFile.h"
#include "core/ProtocolFileTypes.h"
#include "core/SaveFailureText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::vector<zeitquell::ProtocolEntry>)

namespace {

const QByteArray kOldBytes = "keep me\r\n";
// A protocol of 20 000 splits: 460 000 bytes, written in pieces of 64 KiB.
constexpr int kLongLines = 20'000;
// What one entry of LongProtocol becomes in the text form: 327 hundredths of a second as
// 00:00:03,27, then the number 1. It is 23 bytes with its line end.
const QByteArray kLongLine = "00:00:03,27 (Zw.Z. 1)\r\n";
// The 23 has to stay the length of kLongLine: 23 * 20 000 = 460 000. The row that cuts the file
// one byte short of the whole is computed from it.
constexpr qint64 kLongBytes = 23 * kLongLines;
// Run as an unprivileged user, the test saves the session to this path.
constexpr const char* kSaveAsUser = "ZEITQUELL_SAVE_AS_USER";
// The same number as in the setpriv arguments of SaveAsNobody. The two have to agree, or the files
// that setups give to kNobody would not belong to the user who saves.
constexpr uid_t kNobody = 65534;
// Run with this set to a path, the test program holds a lease on that file
// until its input ends.
constexpr const char* kHoldLease = "ZEITQUELL_HOLD_LEASE";

// Its text form is kSessionBytes, which the save rows expect in the files they list as written.
// The "text" row of writesTheFileOfEachType checks that pairing by itself.
zeitquell::ProtocolEntries Session()
{
    zeitquell::ProtocolEntries entries;
    for (const zeitquell::ProtocolEntry& entry : kSessionEntries)
        entries.Append(entry);
    return entries;
}

// The entries are identical, so the file is kLongLine repeated and its beginning up to a given
// byte can be computed for comparison with a write that was cut there.
zeitquell::ProtocolEntries LongProtocol()
{
    zeitquell::ProtocolEntries entries;
    for (int n = 0; n < kLongLines; ++n)
        entries.Append(zeitquell::ProtocolEntry::Split(327, 1));
    return entries;
}

const zeitquell::ProtocolFileType& kText = zeitquell::DefaultFileType();

// System calls need the bytes of a name in the file name encoding. The result is a temporary in
// most calls here: its constData() holds until the end of the full expression, so the pointer must
// not be stored.
QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The user's own extended attributes of a file, name=value, sorted.
QByteArray UserAttributes(const QByteArray& path)
{
    // llistxattr and lgetxattr look at a link itself, not at its target. If the listing fails,
    // also because it exceeds this buffer, size is -1, the loop does not run and the result is
    // empty, the same as for a file without attributes.
    char names[4096];
    const ssize_t size = llistxattr(path.constData(), names, sizeof names);
    QList<QByteArray> found;
    // The kernel returns the names one after another, each ended by a zero byte. For "user.a" and
    // "user.b" the second begins at 6 + 1 = 7.
    for (ssize_t at = 0; at < size; at += ssize_t(strlen(names + at)) + 1) {
        // Names outside the user. namespace, such as security labels, are left out of the
        // comparison.
        if (strncmp(names + at, "user.", 5) != 0)
            continue;
        char value[256];
        const ssize_t length = lgetxattr(path.constData(), names + at, value, sizeof value);
        // A value that cannot be read, or is longer than 256 bytes, gives length -1 and is shown
        // as empty. The attribute's name still counts in the comparison.
        found << QByteArray(names + at) + '=' + QByteArray(value, int(std::max<ssize_t>(length, 0)));
    }
    // The kernel promises no order for the names, and two snapshots have to give the same text for
    // the same attributes.
    std::sort(found.begin(), found.end());
    return found.join(',');
}

// Every entry of a folder tree: what it is, its mode, owner and group, its
// user attributes, and what it holds or points to.
QMap<QString, QByteArray> Snapshot(const QString& folder, const QString& prefix = {})
{
    // The map is flat: a file in a subfolder is stored under its path relative to the first
    // folder, such as "other/target.txt". That is the form in which setups and table rows name
    // files.
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    // Hidden brings in names with a leading dot, such as a temporary file a save left behind.
    // System brings in dangling links, pipes and device nodes, which QDir leaves out otherwise.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        struct stat status = {};
        // lstat describes the link itself, so a link and its target get entries of their own, and
        // a dangling link is recorded too. A name that cannot be looked up is left out.
        if (lstat(Encoded(path).constData(), &status) != 0)
            continue;
        const QString key = prefix + name;
        // The fields are mode, owner:group, attributes and content, with one space between them. A
        // file without attributes therefore has two spaces in a row, as in "600 0:0  keep me".
        // WithBytes, LinkEntry and the entries written out by hand in this file depend on that
        // layout.
        QByteArray entry = QByteArray::number(status.st_mode & 07777, 8) + ' ' + QByteArray::number(status.st_uid) + ':'
            + QByteArray::number(status.st_gid) + ' ' + UserAttributes(Encoded(path)) + ' ';
        if (S_ISLNK(status.st_mode)) {
            // symLinkTarget gives an absolute path even for a relative link, so expected entries
            // have to name the full path as well.
            entry += "link to " + Encoded(QFileInfo(path).symLinkTarget());
        } else if (S_ISDIR(status.st_mode)) {
            entry += "folder";
            // The folder's own entry holds no list of its contents; those are merged in under the
            // key with a slash added.
            entries.insert(Snapshot(path, key + u'/'));
        } else if (S_ISREG(status.st_mode)) {
            // Only a regular file is read. Reading a pipe here would wait for a writer.
            entry += ReadAll(path);
        } else {
            entry += "special " + QByteArray::number(status.st_mode & S_IFMT, 8);
        }
        entries[key] = entry;
    }
    return entries;
}

// Where two snapshots differ, their entries shortened to be read; empty
// when they are the same.
QString TreeDifference(const QMap<QString, QByteArray>& after, const QMap<QString, QByteArray>& expected)
{
    // Names from both trees, so that a file that vanished is reported as well as one that was
    // added.
    QStringList names = after.keys() + expected.keys();
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    const auto shown = [](const QMap<QString, QByteArray>& tree, const QString& name) {
        if (!tree.contains(name))
            return QStringLiteral("(nothing)");
        const QByteArray entry = tree[name];
        // Percent encoding keeps line ends and binary bytes visible in one line: "\r\n" appears as
        // %0D%0A. Only the first 120 bytes are shown, because a file of LongProtocol would be 460
        // 000 bytes; the size given is that of the whole entry, mode and owner included.
        return QString::fromUtf8(entry.left(120).toPercentEncoding(" :/,._-()"))
            + (entry.size() > 120 ? QStringLiteral("... (%1 bytes)").arg(entry.size()) : QString());
    };
    QStringList differences;
    for (const QString& name : names) {
        // value() gives empty bytes for a name the tree does not have, so contains() is what
        // separates a missing entry from an empty one.
        if (after.value(name) != expected.value(name) || after.contains(name) != expected.contains(name))
            differences
                << QStringLiteral("%1: is %2, expected %3").arg(name, shown(after, name), shown(expected, name));
    }
    return differences.join(u'\n');
}

// The snapshot entry of a link of this user's to target.
QByteArray LinkEntry(const QString& target)
{
    // Linux shows mode 777 for a symbolic link. The target must be an absolute path, as Snapshot
    // records it, and the two spaces enclose the empty attribute field.
    return "777 " + QByteArray::number(geteuid()) + ':' + QByteArray::number(getegid()) + "  link to "
        + Encoded(target);
}

// The snapshot entry of a regular file with these bytes instead.
QByteArray WithBytes(const QByteArray& entry, const QByteArray& bytes)
{
    // Finds the third space, after which the content begins. In "644 0:0  keep me" the spaces are
    // at 3, 7 and 8, so nine characters are kept. Mode, owner and attributes of the old file thus
    // stay in the expectation, and a save that loses them fails the row. An attribute value with a
    // space in it would break this count.
    const int third = entry.indexOf(' ', entry.indexOf(' ', entry.indexOf(' ') + 1) + 1);
    return entry.left(third + 1) + bytes;
}

// The mask can be read only by setting it, so it is zero for a moment for the whole process, and
// no other thread may create a file meanwhile. The save test calls this after afterSave has joined
// the other save's thread. With a mask of 022 the result is 0644.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Sets or clears an inode flag (append-only, immutable) as chattr does.
bool SetInodeFlag(const QString& path, int flag, bool on)
{
    // Reading is enough for the flag calls, which matters for clearing append-only: such a file
    // refuses an ordinary open for writing. O_NONBLOCK keeps the open from waiting.
    const int fd = open(Encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    // Setting replaces the whole set of flags, so the present ones are read first and only the
    // requested bit is changed. If reading fails nothing is set, and the false result lets a setup
    // skip its row where the file system or the user cannot do this.
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

// Runs its actions when the row ends, whatever happened.
struct Undo {
    // The last step runs first, because later steps build on earlier ones. MountImage registers
    // deleting its image and then unmounting it; backwards, the mount goes before the file that
    // carries it.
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
    // The child gets the path in its environment, prints the failure reason and tells success by
    // its exit code; both are put back into a ProtocolSave, so the table treats this result like
    // one of its own process. Hooks, size limit and the long protocol do not reach the child.
    QProcess asUser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSaveAsUser), path);
    // In a build with AddressSanitizer a leak report at the end would change the exit code, which
    // is read below as the answer of the save.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    asUser.setProcessEnvironment(environment);
    // The group and the supplementary groups are dropped along with the user. With root's groups
    // kept, a folder or file could still be open to the child through its group bits. If setpriv
    // cannot be started, waitForFinished returns false and the row reports that the run did not
    // finish.
    asUser.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("--"), program });
    if (!asUser.waitForFinished(60'000) || asUser.exitStatus() != QProcess::NormalExit)
        return { false, "the unprivileged run did not finish" };
    // main ends the reason with a newline, which is trimmed. After a successful save the line is
    // empty, and so is the reason the table checks.
    const QByteArray said = asUser.readAllStandardOutput().trimmed();
    return { asUser.exitCode() == 0, said.toStdString() };
}

// One row of the save table, as its setup leaves it.
struct Row {
    // Target and written come from the table, but a setup may replace them, as SetUpDeepFolder
    // does when the names depend on the length of the scratch path. The test therefore reads them
    // from the row after the setup.
    Row(const QString& folder, const QString& target, const QString& written)
        : dir(folder)
        , target(target)
        , written(written)
    {
    }

    // The scratch folder. Names in target, written and the setups are relative to it.
    QDir dir;
    // One name, or several separated by commas, which are saved one after the other.
    QString target;
    // The files expected to hold kSessionBytes at the end, separated by commas. Through a link
    // this is the target's name, and for a hard-linked file it is both names.
    QString written;
    // Set: the row cannot run here, for this reason.
    QString skip;
    // The save runs through SaveAsNobody instead of in this process.
    bool asUser = false;
    // The save runs under a file size limit of 4096 bytes.
    bool limited = false;
    // Saves LongProtocol instead of Session. Files listed as written are compared with
    // kSessionBytes, so a row with this set must leave that list empty.
    bool longProtocol = false;
    // In place during the row's own saves in this process. A setup uses them to act at a chosen
    // moment of the save or to stand in for its writer.
    WriteHooks hooks;
    // What else the save changes in the tree, besides the written files.
    std::function<void(QMap<QString, QByteArray>& expected)> alsoExpected;
    // Ends what the setup started, after the save.
    std::function<void()> afterSave;
    // Looks at what the tree cannot say by itself.
    std::function<void(QMap<QString, QByteArray>& after, QMap<QString, QByteArray>& expected,
        const QList<zeitquell::ProtocolSave>& results)>
        checkAfter;
    // Declared last, so it runs first: unmounts and the like, before the scratch folder goes.
    Undo undo;

    // The bytes are a temporary. It may be handed straight to a system call, since it lives until
    // that call returns; code that needs the name later keeps a copy of it.
    QByteArray At(const QString& name) const { return Encoded(dir.filePath(name)); }
    bool Write(const QString& name, const QByteArray& bytes = kOldBytes) const
    {
        return WriteFile(dir.filePath(name), bytes);
    }
    // Also returns false when an earlier step already gave a reason to skip, so a setup can stop
    // at one test for both cases.
    bool NeedsRoot()
    {
        if (geteuid() != 0)
            skip = QStringLiteral("only root can set this up");
        return skip.isEmpty();
    }
};

// One of the kernel's link protections (fs.NAME) as the row's saves see
// it: the program goes by it, and the machine's own stays as it is.
void KernelSetting(Row& row, const char* name, int value)
{
    row.hooks.linkProtections[name] = value;
}

// Mounts with mount(2), for the row; skips it where that is not allowed.
bool Mount(Row& row, const QByteArray& source, const QString& point, const char* type, unsigned long flags,
    const char* options = nullptr)
{
    if (!row.NeedsRoot())
        return false;
    // The undo step needs the encoded path after this function has returned, so it captures its
    // own copy.
    const QByteArray at = row.At(point);
    if (!row.dir.mkpath(point) || mount(source.constData(), at.constData(), type, flags, options) != 0) {
        // A refused mount, as in many containers, says nothing about saving, so it skips the row
        // instead of failing it. A bind mount has no type, hence the words used in its place.
        row.skip = QStringLiteral("this machine does not mount %1 here: %2")
                       .arg(QLatin1String(type ? type : "a bind mount"), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // MNT_DETACH takes the mount out of the tree even if something still has a file open in it. It
    // has to be gone before the scratch folder is deleted, or the deletion would go into the
    // mounted tree.
    row.undo.steps.push_back([at]() { umount2(at.constData(), MNT_DETACH); });
    return true;
}

// A file system made in an image file and mounted through a loop device.
bool MountImage(Row& row, const QString& maker, const QStringList& makerArguments, const QString& point, int megabytes)
{
    if (!row.NeedsRoot())
        return false;
    // These folders are often not in an ordinary search path. With the list given, findExecutable
    // looks there and nowhere else.
    if (QStandardPaths::findExecutable(maker, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") }).isEmpty()) {
        row.skip = maker + QStringLiteral(" is not installed");
        return false;
    }
    // Registered for deletion before the mount is made, so that Undo, going backwards, unmounts
    // first. The image lies outside the scratch folder, where the snapshots do not see it.
    auto* image = new QTemporaryFile;
    row.undo.steps.push_back([image]() { delete image; });
    if (!image->open() || !image->resize(qint64(megabytes) * 1024 * 1024)) {
        row.skip = QStringLiteral("no room for an image");
        return false;
    }
    // True only if the program started, ended by itself within a minute and returned 0.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    if (!run(maker, makerArguments + QStringList { image->fileName() })) {
        // A maker that is installed but fails on a fresh image is an error, unlike a mount the
        // kernel refuses, which skips the row. qFail is called directly because QVERIFY returns
        // without a value, which a function returning bool cannot do.
        QTest::qFail(qPrintable(maker + QStringLiteral(" failed")), __FILE__, __LINE__);
        return false;
    }
    const QByteArray at = row.At(point);
    // The mount program is used here instead of mount(2) because its loop option finds and
    // attaches a loop device for the image.
    if (!row.dir.mkpath(point)
        || !run(QStringLiteral("mount"),
            { QStringLiteral("-o"), QStringLiteral("loop"), image->fileName(), row.dir.filePath(point) })) {
        row.skip = QStringLiteral("the kernel here does not mount it: ") + maker;
        return false;
    }
    row.undo.steps.push_back([at]() { umount2(at.constData(), MNT_DETACH); });
    return true;
}

// Another save of a file, held in its writer until released: it holds the
// file's lock all the while.
class OtherSave {
public:
    void Start(const QString& path, zeitquell::ProtocolEntries lines)
    {
        // Runs in the saving thread. It reports that the writer was reached and then waits for
        // Release, so the save stands still with its lock held, before a byte of the new content
        // is written.
        hooks_.write = [this](int fd, const zeitquell::ContentWriter& write) {
            std::unique_lock lock(mutex_);
            writing_ = true;
            changed_.notify_all();
            // The condition is tested before the first wait and after each wake-up, so neither an
            // early Release nor a spurious wake-up upsets it.
            changed_.wait(lock, [this]() { return released_; });
            return write(fd);
        };
        // The lines are moved into the thread and the path is copied, since the caller's own may
        // be gone before the save ends. The hooks are put in place inside the thread that does the
        // saving.
        thread_ = std::thread([this, path, lines = std::move(lines)]() {
            const HooksInPlace hooks(hooks_);
            result_ = zeitquell::SaveProtocol(lines, kText, Encoded(path).toStdString());
        });
        std::unique_lock lock(mutex_);
        // Returns once the other save stands in its writer, so the row's own save surely comes
        // second. The path must be one whose save gets as far as its writer; otherwise this waits
        // on.
        changed_.wait(lock, [this]() { return writing_; });
    }
    // May be called more than once: the flag just stays set. For a short save the hook calls it
    // first and Finish calls it again.
    void Release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Lets it end and says whether it saved.
    bool Finish()
    {
        // The release has to come before the join, or the thread would wait for ever. After the
        // join result_ can be read without the lock, and joinable() lets the destructor call this
        // a second time.
        Release();
        if (thread_.joinable())
            thread_.join();
        return result_.saved;
    }
    ~OtherSave() { Finish(); }

private:
    // The hook and the thread hold the address of this object, so it must not be moved or copied
    // while they run. SetUpOtherSave therefore keeps it behind a shared pointer, and the
    // destructor joins the thread before these members go.
    WriteHooks hooks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool writing_ = false;
    bool released_ = false;
    std::thread thread_;
    zeitquell::ProtocolSave result_;
};

// Starts another save of the target that holds its lock until the row's
// own save is over, or, for a short one, until the row's save waits for it.
void SetUpOtherSave(Row& row, bool shortOne)
{
    // Both closures hold it, so it lives as long as the row does.
    auto other = std::make_shared<OtherSave>();
    // The short one writes something else, which the row's save then replaces whole.
    other->Start(row.dir.filePath(row.target), shortOne ? LongProtocol() : Session());
    // Not released here, the other save holds the lock until afterSave and the row's own save has
    // to give up. The file then still ends with kSessionBytes, written by the other one, which is
    // why those rows list it as written although they expect a failure.
    if (shortOne)
        row.hooks.whileAnotherSaves = [other]() { other->Release(); };
    // QVERIFY2 only leaves this closure, so the test asks currentTestFailed() after calling it.
    row.afterSave = [other]() { QVERIFY2(other->Finish(), "the other save failed"); };
}

void SetUpHardLink(Row& row)
{
    // plain.txt is made by the test before the setup. With a second name a rename over plain.txt
    // would leave twin.txt with the old content, so such a file has to be written in place.
    QCOMPARE(link(row.At(QStringLiteral("plain.txt")), row.At(QStringLiteral("twin.txt"))), 0);
}

// A writer that fails with an input/output error after a part of the content.
bool FailingWriter(int fd, const zeitquell::ContentWriter&)
{
    // Twenty bytes over an old content of nine: the old bytes are overwritten and the file has
    // grown, so putting it back means both rewriting it and cutting it to its old length.
    const QByteArray part = kSessionBytes.left(20);
    if (write(fd, part.constData(), std::size_t(part.size())) != part.size())
        return false;
    // errno is where the save takes its reason from; the table expects the German text for an
    // input/output error.
    errno = EIO;
    return false;
}

// A sticky folder everyone may write, as /tmp is, with another user's link in it.
void SetUpSharedFolder(Row& row, mode_t mode = 01777)
{
    QVERIFY(row.dir.mkpath(QStringLiteral("shared")));
    // mkpath applies the process's mask, so the sticky bit and the write bits are set afterwards.
    QCOMPARE(chmod(row.At(QStringLiteral("shared")), mode), 0);
}

// The link's target is relative to the folder shared, hence "../plain.txt". Where the kernel
// protects links in a sticky folder everyone may write, it follows one if the link belongs to the
// user who follows it or to the folder's owner. With folderOwner 0 neither holds for a link of
// kNobody's, and with kNobody the second does.
void SetUpForeignLink(Row& row, const char* to, uid_t folderOwner, int protection)
{
    if (!row.NeedsRoot())
        return;
    KernelSetting(row, "protected_symlinks", protection);
    SetUpSharedFolder(row);
    QCOMPARE(chown(row.At(QStringLiteral("shared")), folderOwner, folderOwner), 0);
    const QByteArray link = row.At(row.target);
    QCOMPARE(symlink(to, link.constData()), 0);
    // lchown changes the link. chown would follow it and give away plain.txt instead.
    QCOMPARE(lchown(link.constData(), kNobody, kNobody), 0);
}

// At 1, protected_regular covers sticky folders everyone may write; at 2 it also covers those a
// group may write. Mode 01777 falls under both, 01770 only under 2, which is the difference the
// three rows test.
void SetUpForeignFile(Row& row, mode_t folderMode, int protection)
{
    if (!row.NeedsRoot())
        return;
    KernelSetting(row, "protected_regular", protection);
    SetUpSharedFolder(row, folderMode);
    QVERIFY(row.Write(row.target));
    // The mode lets everyone write, so a refusal cannot come from the permission bits of the file.
    QCOMPARE(chmod(row.At(row.target), 0666), 0);
    QCOMPARE(chown(row.At(row.target), kNobody, kNobody), 0);
}

// Starts this test program again as a helper process: through the
// emulator named by ZEITQUELL_TEST_EMULATOR (as "qemu-aarch64 -L /") where
// the suite itself runs under one, which the kernel does not know of.
void StartThisProgram(QProcess& process)
{
    QStringList command = QString::fromLocal8Bit(qgetenv("ZEITQUELL_TEST_EMULATOR")).split(u' ', Qt::SkipEmptyParts);
    command << QCoreApplication::applicationFilePath();
    process.start(command.takeFirst(), command);
}

// A lease on the file, held by another process until the row ends.
void SetUpLease(Row& row)
{
    auto holder = std::make_shared<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHoldLease), row.dir.filePath(row.target));
    holder->setProcessEnvironment(environment);
    StartThisProgram(*holder);
    QVERIFY(holder->waitForReadyRead(10'000));
    const QByteArray said = holder->readAllStandardOutput().trimmed();
    if (said != "held") {
        row.skip = QStringLiteral("no lease here: ") + QString::fromLocal8Bit(said);
        return;
    }
    row.undo.steps.push_back([holder]() {
        holder->closeWriteChannel();
        if (!holder->waitForFinished(5000))
            holder->kill();
        holder->waitForFinished(5000);
    });
}

// A new file's folder whose own path is 4085 bytes: the path of the file
// fits the system's limit, a temporary file's beside it would not.
void SetUpDeepFolder(Row& row)
{
    // With a scratch path of 35 bytes, 4050 are left: twenty parts of 200 letters and a slash take
    // 4020, and one of 29 letters and a slash takes the other 30. Parts of 200 stay below the
    // limit of 255 bytes for one name.
    QString folder;
    const qsizetype base = row.dir.path().size();
    for (qsizetype left = 4085 - base; left > 0;) {
        const qsizetype part = std::min<qsizetype>(200, left - 1);
        folder += u'/' + QString(part, u'e');
        left -= part + 1;
    }
    folder.remove(0, 1);
    // The file's path is 4085 + 1 + 5 = 4091 bytes, and with its closing zero it fits into 4096. A
    // name such as ".zeitquell-Ab12Cd" has 17, which gives 4103, so the temporary file cannot be
    // reached by a full path.
    QCOMPARE(row.dir.path().size() + 1 + folder.size(), 4085);
    QVERIFY(row.dir.mkpath(folder));
    // Set here and not in the table, because the folder's name depends on how long the scratch
    // path is.
    row.target = folder + QStringLiteral("/n.txt");
    row.written = row.target;
}

// Leftovers of saves: a killed one's, one a save in progress holds, another
// user's, and a name that only looks like one.
void SetUpLeftovers(Row& row)
{
    QVERIFY(row.Write(QStringLiteral(".zeitquell-Ab12Cd"), QByteArray(100'000, 'x')));
    QVERIFY(row.Write(QStringLiteral(".zeitquell-Held00")));
    QVERIFY(row.Write(QStringLiteral(".zeitquell-abc")));
    // An flock belongs to the open file, not to the process. The save opens the leftover itself,
    // so this lock stands in its way as one of another program would.
    const int held = open(row.At(QStringLiteral(".zeitquell-Held00")), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0 && flock(held, LOCK_EX) == 0);
    row.undo.steps.push_back([held]() { close(held); });
    // Only root can give a file away, so as another user the row runs without this case.
    if (geteuid() == 0) {
        QVERIFY(row.Write(QStringLiteral(".zeitquell-Other0")));
        QCOMPARE(chown(row.At(QStringLiteral(".zeitquell-Other0")), kNobody, kNobody), 0);
    }
    // Only the unlocked leftover with six characters after the dash is expected to go. The locked
    // one, the foreign one and the one with three characters must still be there.
    row.alsoExpected
        = [](QMap<QString, QByteArray>& expected) { expected.remove(QStringLiteral(".zeitquell-Ab12Cd")); };
}

// Root saves into a user's folder, which the user swaps for a link to a
// folder of root's while the save runs.
void SetUpSwappedFolder(Row& row)
{
    QVERIFY(row.dir.mkpath(QStringLiteral("userdir")));
    QVERIFY(row.dir.mkpath(QStringLiteral("rootdir")));
    QVERIFY(row.Write(QStringLiteral("userdir/file.txt")));
    QVERIFY(row.Write(QStringLiteral("rootdir/file.txt")));
    const QDir dir = row.dir;
    row.hooks.afterChecks = [dir]() {
        QCOMPARE(rename(Encoded(dir.filePath(QStringLiteral("userdir"))),
                     Encoded(dir.filePath(QStringLiteral("userdir.moved")))),
            0);
        QCOMPARE(symlink("rootdir", Encoded(dir.filePath(QStringLiteral("userdir")))), 0);
    };
    row.alsoExpected = [dir](QMap<QString, QByteArray>& expected) {
        for (const QString& name : expected.keys()) {
            if (name.startsWith(u"userdir"))
                expected.insert(QString(name).replace(0, 7, QStringLiteral("userdir.moved")), expected.take(name));
        }
        expected.insert(QStringLiteral("userdir"), LinkEntry(dir.filePath(QStringLiteral("rootdir"))));
    };
}

// Writes until the file system is full.
void FillUp(const QString& path)
{
    // Unbuffered passes each piece to the file system at once. With a buffer, write() would report
    // success for bytes that have no room yet, and the loop would not see the disk run full.
    QFile filler(path);
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(512, 'f')) == 512) { }
}

// A copy of the old content that a failed save keeps goes into the
// scratch folder's "kept" (as the user's state folder), where the tree's
// comparison sees it.
void KeepCopiesInScratch(Row& row)
{
    // Made before the first snapshot, so the folder itself is not a difference and only a copy
    // placed in it would show.
    QVERIFY(row.dir.mkpath(QStringLiteral("kept/zeitquell")));
    // initTestCase has set the variable already, so putting back its value is enough and it need
    // not be unset.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", row.At(QStringLiteral("kept")));
    row.undo.steps.push_back([state]() { qputenv("XDG_STATE_HOME", state); });
}

// A small tmpfs filled to its last block.
void SetUpFullDisk(Row& row, bool hardLink)
{
    if (!Mount(row, "tmpfs", QStringLiteral("mnt"), "tmpfs", 0, "size=64k"))
        return;
    // The old file and its second name have to exist before the disk is filled, as there is no
    // room for them afterwards. The second name decides whether the save goes in place or through
    // a temporary file.
    QVERIFY(row.Write(QStringLiteral("mnt/old.txt")));
    if (hardLink)
        QCOMPARE(link(row.At(QStringLiteral("mnt/old.txt")), row.At(QStringLiteral("mnt/twin.txt"))), 0);
    FillUp(row.dir.filePath(QStringLiteral("mnt/filler")));
    // 460 000 bytes cannot fit on a disk of 65 536, whatever the old file gives back.
    row.longProtocol = true;
}

// The row saves as nobody, in folders that root makes: they may only be
// read and searched.
bool SetUpAsUser(Row& row)
{
    if (!row.NeedsRoot())
        return false;
    row.asUser = true;
    // A QTemporaryDir is open to its owner alone, so without this the unprivileged run could not
    // even reach its target.
    return chmod(Encoded(row.dir.path()).constData(), 0755) == 0;
}

// A small btrfs with a hard-linked file larger than the new protocol, so
// its blocks are all there when a save reserves its size.
bool SetUpBtrfs(Row& row)
{
    // Mixed block groups keep data and metadata together, which btrfs needs to be usable in an
    // image of 16 MB.
    if (!MountImage(row, QStringLiteral("mkfs.btrfs"), { QStringLiteral("-q"), QStringLiteral("--mixed") },
            QStringLiteral("btrfs"), 16))
        return false;
    // 600 000 bytes against the 460 000 of the long protocol. btrfs writes changed data to new
    // blocks, so a file that has its full size already can still run out of room when it is
    // overwritten.
    if (!row.Write(QStringLiteral("btrfs/old.txt"), QByteArray(600'000, 'o'))
        || link(row.At(QStringLiteral("btrfs/old.txt")), row.At(QStringLiteral("btrfs/twin.txt"))) != 0) {
        QTest::qFail("the btrfs file cannot be made", __FILE__, __LINE__);
        return false;
    }
    // btrfs assigns blocks when data is written out, so this makes the file occupy them now and
    // the free space be what it seems.
    sync();
    return true;
}

using Setup = std::function<void(Row&)>;

const QMap<QString, Setup> kSetups = {
    { QString(), [](Row&) {} },
    { QStringLiteral("modes"),
        [](Row& row) {
            QVERIFY(row.Write(QStringLiteral("private.txt")));
            QCOMPARE(chmod(row.At(QStringLiteral("private.txt")), 0600), 0);
            QVERIFY(row.Write(QStringLiteral("shared.txt")));
            QCOMPARE(chmod(row.At(QStringLiteral("shared.txt")), 02751), 0);
        } },
    { QStringLiteral("link to other"),
        [](Row& row) {
            QVERIFY(row.Write(QStringLiteral("other/target.txt")));
            QCOMPARE(symlink("other/target.txt", row.At(QStringLiteral("link.txt"))), 0);
        } },
    { QStringLiteral("link to long"),
        [](Row& row) {
            const QString name250 = QString(246, u'a') + QStringLiteral(".txt");
            QVERIFY(row.Write(name250));
            QCOMPARE(symlink(Encoded(name250).constData(), row.At(QStringLiteral("link.txt"))), 0);
        } },
    { QStringLiteral("long"), [](Row& row) { QVERIFY(row.Write(row.target)); } },
    { QStringLiteral("long, limit"),
        [](Row& row) {
            QVERIFY(row.Write(row.target));
            row.limited = row.longProtocol = true;
        } },
    { QStringLiteral("deep folder"), SetUpDeepFolder },
    { QStringLiteral("dangling"),
        [](Row& row) { QCOMPARE(symlink("other/new.txt", row.At(QStringLiteral("link.txt"))), 0); } },
    { QStringLiteral("dangling far"),
        [](Row& row) { QCOMPARE(symlink("nowhere/new.txt", row.At(QStringLiteral("link.txt"))), 0); } },
    { QStringLiteral("loop"),
        [](Row& row) {
            QCOMPARE(symlink("loop2", row.At(QStringLiteral("loop1"))), 0);
            QCOMPARE(symlink("loop1", row.At(QStringLiteral("loop2"))), 0);
        } },
    { QStringLiteral("folder loop"),
        [](Row& row) {
            QCOMPARE(symlink("loopdir2", row.At(QStringLiteral("loopdir"))), 0);
            QCOMPARE(symlink("loopdir", row.At(QStringLiteral("loopdir2"))), 0);
        } },
    { QStringLiteral("hard link"), SetUpHardLink },
    { QStringLiteral("hard link, limit"),
        [](Row& row) {
            SetUpHardLink(row);
            row.limited = row.longProtocol = true;
        } },
    { QStringLiteral("hard link, failing writer"),
        [](Row& row) {
            SetUpHardLink(row);
            row.hooks.write = FailingWriter;
        } },
    { QStringLiteral("hard link, failing writer, no way back"),
        [](Row& row) {
            if (!row.NeedsRoot())
                return;
            SetUpHardLink(row);
            row.hooks.write = FailingWriter;
            // The file may then only grow: it cannot be cut back to its old length.
            const QString plain = row.dir.filePath(QStringLiteral("plain.txt"));
            row.hooks.beforeRestore = [plain]() { SetInodeFlag(plain, FS_APPEND_FL, true); };
            row.undo.steps.push_back([plain]() { SetInodeFlag(plain, FS_APPEND_FL, false); });
            KeepCopiesInScratch(row);
            row.checkAfter = [](QMap<QString, QByteArray>& after, QMap<QString, QByteArray>& expected,
                                 const QList<zeitquell::ProtocolSave>& results) {
                QList<QString> kept;
                for (const QString& name : after.keys()) {
                    if (name.startsWith(u"kept/zeitquell/"))
                        kept << name;
                }
                QCOMPARE(kept.size(), 1);
                QVERIFY(kept.first().startsWith(u"kept/zeitquell/plain.txt.alt-"));
                QCOMPARE(after.take(kept.first()), "600 0:0  " + kOldBytes);
                QVERIFY(QString::fromStdString(results.first().failureReason).contains(kept.first()));
                // The file itself is what the failed write left.
                for (const char* name : { "plain.txt", "twin.txt" })
                    expected[QLatin1String(name)] = after[QLatin1String(name)];
            };
        } },
    { QStringLiteral("nobody's"),
        [](Row& row) {
            if (!row.NeedsRoot())
                return;
            QVERIFY(row.Write(QStringLiteral("nobody.txt")));
            QCOMPARE(chown(row.At(QStringLiteral("nobody.txt")), kNobody, kNobody), 0);
            QCOMPARE(chmod(row.At(QStringLiteral("nobody.txt")), 02751), 0);
            if (setxattr(row.At(QStringLiteral("nobody.txt")), "user.zeitquell", "kept", 4, 0) != 0)
                row.skip = QStringLiteral("this file system keeps no user attributes");
        } },
    { QStringLiteral("full"), [](Row& row) { SetUpFullDisk(row, false); } },
    { QStringLiteral("full, hard link"), [](Row& row) { SetUpFullDisk(row, true); } },
    { QStringLiteral("read-only"),
        [](Row& row) {
            // The folder seen through the mount point is the scratch folder itself.
            QCOMPARE(row.target, QStringLiteral("ro/plain.txt"));
            if (!Mount(row, Encoded(row.dir.path()), QStringLiteral("ro"), nullptr, MS_BIND))
                return;
            QCOMPARE(
                mount(nullptr, row.At(QStringLiteral("ro")), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        } },
    { QStringLiteral("bind-mounted"),
        [](Row& row) {
            auto* source = new QTemporaryFile;
            row.undo.steps.push_back([source]() { delete source; });
            QVERIFY(source->open() && source->write(kOldBytes) == kOldBytes.size() && source->flush());
            QVERIFY(row.Write(row.target, {}));
            const QByteArray at = row.At(row.target);
            if (!row.NeedsRoot())
                return;
            if (mount(Encoded(source->fileName()).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) {
                row.skip = QStringLiteral("this machine does not allow mounting");
                return;
            }
            row.undo.steps.push_back([at]() { umount2(at.constData(), MNT_DETACH); });
        } },
    { QStringLiteral("overlay"),
        [](Row& row) {
            auto* layers = new QTemporaryDir;
            row.undo.steps.push_back([layers]() { delete layers; });
            const QDir under(layers->path());
            for (const char* name : { "lower", "upper", "work" })
                QVERIFY(under.mkpath(QLatin1String(name)));
            QVERIFY(WriteFile(under.filePath(QStringLiteral("lower/a.txt")), kOldBytes));
            QCOMPARE(link(Encoded(under.filePath(QStringLiteral("lower/a.txt"))),
                         Encoded(under.filePath(QStringLiteral("lower/b.txt")))),
                0);
            const QByteArray options = "lowerdir=" + Encoded(under.filePath(QStringLiteral("lower")))
                + ",upperdir=" + Encoded(under.filePath(QStringLiteral("upper")))
                + ",workdir=" + Encoded(under.filePath(QStringLiteral("work")));
            Mount(row, "overlay", QStringLiteral("merged"), "overlay", 0, options.constData());
            // Its hard links are the overlay's to keep or break as the file is copied up.
            const QDir merged(row.dir.filePath(QStringLiteral("merged")));
            row.checkAfter = [merged](QMap<QString, QByteArray>& after, QMap<QString, QByteArray>& expected,
                                 const QList<zeitquell::ProtocolSave>&) {
                QVERIFY(ReadAll(merged.filePath(QStringLiteral("b.txt"))) == kOldBytes
                    || ReadAll(merged.filePath(QStringLiteral("b.txt"))) == kSessionBytes);
                expected[QStringLiteral("merged/b.txt")] = after[QStringLiteral("merged/b.txt")];
            };
        } },
    { QStringLiteral("btrfs, room"), [](Row& row) { SetUpBtrfs(row); } },
    { QStringLiteral("btrfs"),
        [](Row& row) {
            if (!SetUpBtrfs(row))
                return;
            row.longProtocol = true;
            // Filled, then a part of the new protocol's size given back.
            const QString spare = row.dir.filePath(QStringLiteral("btrfs/spare"));
            QVERIFY(WriteFile(spare, QByteArray(200'000, 's')));
            sync();
            FillUp(row.dir.filePath(QStringLiteral("btrfs/filler")));
            QVERIFY(QFile::remove(spare));
            sync();
            KeepCopiesInScratch(row);
        } },
    { QStringLiteral("vfat"),
        [](Row& row) {
            if (!MountImage(row, QStringLiteral("mkfs.vfat"), {}, QStringLiteral("vfat"), 4))
                return;
            QVERIFY(row.Write(QStringLiteral("vfat/old.txt")));
        } },
    { QStringLiteral("append-only"),
        [](Row& row) {
            const QString plain = row.dir.filePath(QStringLiteral("plain.txt"));
            if (!SetInodeFlag(plain, FS_APPEND_FL, true)) {
                row.skip = QStringLiteral("this file system or user cannot make a file append-only");
                return;
            }
            row.undo.steps.push_back([plain]() { SetInodeFlag(plain, FS_APPEND_FL, false); });
        } },
    { QStringLiteral("immutable folder"),
        [](Row& row) {
            QVERIFY(row.dir.mkpath(QStringLiteral("locked")));
            QVERIFY(row.Write(QStringLiteral("locked/file.txt")));
            const QString locked = row.dir.filePath(QStringLiteral("locked"));
            if (!SetInodeFlag(locked, FS_IMMUTABLE_FL, true)) {
                row.skip = QStringLiteral("this file system or user cannot make a folder immutable");
                return;
            }
            row.undo.steps.push_back([locked]() { SetInodeFlag(locked, FS_IMMUTABLE_FL, false); });
        } },
    { QStringLiteral("fifo"), [](Row& row) { QCOMPARE(mkfifo(row.At(row.target), 0644), 0); } },
    { QStringLiteral("device"),
        [](Row& row) {
            // A node of the scratch folder's own, never one under /dev.
            if (mknod(row.At(QStringLiteral("full")), S_IFCHR | 0600, makedev(1, 7)) != 0) {
                row.skip = QStringLiteral("this machine does not allow making a device node");
                return;
            }
            QCOMPARE(symlink("full", row.At(row.target)), 0);
        } },
    // Of this process only: its name, were it ever written.
    { QStringLiteral("kernel"), [](Row& row) { QCOMPARE(symlink("/proc/self/comm", row.At(row.target)), 0); } },
    { QStringLiteral("kernel folder"),
        [](Row& row) { QCOMPARE(symlink("/proc/self", row.At(QStringLiteral("kernel"))), 0); } },
    { QStringLiteral("not utf-8"),
        [](Row& row) {
            const QByteArray folder = Encoded(row.dir.path()) + "/\xff-ordner";
            QCOMPARE(mkdir(folder.constData(), 0755), 0);
            // Qt cannot name it to remove it.
            row.undo.steps.push_back([folder]() { rmdir(folder.constData()); });
        } },
    { QStringLiteral("locked, user"),
        [](Row& row) {
            if (!SetUpAsUser(row))
                return;
            QVERIFY(row.dir.mkpath(QStringLiteral("locked")));
            QVERIFY(row.Write(QStringLiteral("locked/file.txt")));
            QCOMPARE(chown(row.At(QStringLiteral("locked/file.txt")), kNobody, kNobody), 0);
            QCOMPARE(chown(row.At(QStringLiteral("locked")), kNobody, kNobody), 0);
            QCOMPARE(chmod(row.At(QStringLiteral("locked")), 0555), 0);
        } },
    { QStringLiteral("sticky, user"),
        [](Row& row) {
            if (!SetUpAsUser(row))
                return;
            QVERIFY(row.dir.mkpath(QStringLiteral("sticky")));
            QCOMPARE(chmod(row.At(QStringLiteral("sticky")), 01777), 0);
            QVERIFY(row.Write(QStringLiteral("sticky/root.txt")));
            QCOMPARE(chmod(row.At(QStringLiteral("sticky/root.txt")), 0666), 0);
        } },
    { QStringLiteral("group, user"),
        [](Row& row) {
            if (!SetUpAsUser(row))
                return;
            QVERIFY(row.dir.mkpath(QStringLiteral("own")));
            QCOMPARE(chown(row.At(QStringLiteral("own")), kNobody, kNobody), 0);
            QVERIFY(row.Write(QStringLiteral("own/grouped.txt")));
            QCOMPARE(chown(row.At(QStringLiteral("own/grouped.txt")), kNobody, 0), 0);
            QCOMPARE(chmod(row.At(QStringLiteral("own/grouped.txt")), 0664), 0);
        } },
    { QStringLiteral("leftovers"), SetUpLeftovers },
    { QStringLiteral("swapped folder"), SetUpSwappedFolder },
    { QStringLiteral("foreign link"), [](Row& row) { SetUpForeignLink(row, "../plain.txt", 0, 1); } },
    { QStringLiteral("foreign dangling link"), [](Row& row) { SetUpForeignLink(row, "../other/created.txt", 0, 1); } },
    { QStringLiteral("foreign link, unprotected"), [](Row& row) { SetUpForeignLink(row, "../plain.txt", 0, 0); } },
    { QStringLiteral("folder owner's link"), [](Row& row) { SetUpForeignLink(row, "../plain.txt", kNobody, 1); } },
    { QStringLiteral("foreign file"), [](Row& row) { SetUpForeignFile(row, 01777, 1); } },
    { QStringLiteral("foreign file, group folder, 2"), [](Row& row) { SetUpForeignFile(row, 01770, 2); } },
    { QStringLiteral("foreign file, group folder, 1"), [](Row& row) { SetUpForeignFile(row, 01770, 1); } },
    { QStringLiteral("another save"), [](Row& row) { SetUpOtherSave(row, false); } },
    { QStringLiteral("another save, hard link"),
        [](Row& row) {
            SetUpHardLink(row);
            SetUpOtherSave(row, false);
        } },
    { QStringLiteral("another short save"), [](Row& row) { SetUpOtherSave(row, true); } },
    { QStringLiteral("another short save, hard link"),
        [](Row& row) {
            SetUpHardLink(row);
            SetUpOtherSave(row, true);
        } },
    { QStringLiteral("lease"), SetUpLease },
    { QStringLiteral("link during the writing"),
        [](Row& row) {
            const QDir dir = row.dir;
            row.hooks.beforeRename = [dir]() {
                QCOMPARE(rename(Encoded(dir.filePath(QStringLiteral("plain.txt"))),
                             Encoded(dir.filePath(QStringLiteral("moved.txt")))),
                    0);
                QCOMPARE(symlink("moved.txt", Encoded(dir.filePath(QStringLiteral("plain.txt")))), 0);
            };
            row.alsoExpected = [dir](QMap<QString, QByteArray>& expected) {
                expected[QStringLiteral("moved.txt")] = expected[QStringLiteral("plain.txt")];
                expected[QStringLiteral("plain.txt")] = LinkEntry(dir.filePath(QStringLiteral("moved.txt")));
            };
        } },
    { QStringLiteral("pipe during the writing"),
        [](Row& row) {
            const QByteArray at = row.At(row.target);
            row.hooks.beforeRename = [at]() { mkfifo(at.constData(), 0600); };
            row.alsoExpected = [](QMap<QString, QByteArray>& expected) {
                expected[QStringLiteral("new.txt")] = "600 " + QByteArray::number(geteuid()) + ':'
                    + QByteArray::number(getegid()) + "  special " + QByteArray::number(S_IFIFO, 8);
            };
        } },
};

}  // namespace

class TestProtocolFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void everyEntryFitsThePiecesReserve();
    void everyTypeIsFoundByItsEnding();
    void writesTheFileOfEachType_data();
    void writesTheFileOfEachType();
    void writeCutShortStops_data();
    void writeCutShortStops();
    void savesOrFailsWithItsReason_data();
    void savesOrFailsWithItsReason();
    void cancelledSaveKeepsTheOldFile_data();
    void cancelledSaveKeepsTheOldFile();
    void keptCopyIsWholeWhenKilled_data();
    void keptCopyIsWholeWhenKilled();
    void keptCopyFindsRoomElsewhere_data();
    void keptCopyFindsRoomElsewhere();
    void cancelStopsEveryLongStep_data();
    void cancelStopsEveryLongStep();
    void copyStepNamesItsFolder_data();
    void copyStepNamesItsFolder();
    void keptCopyNameIsWholeCharacters();

private:
    // The test program where nobody may run it.
    QTemporaryDir programCopy_;
    // The user's state folder, where a save keeps the old content of a file
    // it writes in place until the new content is on the disk.
    QTemporaryDir state_;
    // Set only when run as root; the rows that save as nobody need root anyway.
    QString program_;
};

void TestProtocolFile::initTestCase()
{
    // A file size limit ends the process unless the signal is ignored, as
    // the program ignores it.
    std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(state_.isValid());
    // Keeps the copies of old contents out of the real user's state folder and puts them where
    // cleanup() can look for them.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    if (geteuid() == 0) {
        QVERIFY(programCopy_.isValid());
        program_ = programCopy_.filePath(QStringLiteral("tst_ProtocolFile"));
        // The folder the program was built in may be closed to other users. The copy lies in a
        // folder that is opened to them below.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program_));
        QCOMPARE(chmod(Encoded(programCopy_.path()).constData(), 0755), 0);
    }
}

// Runs after every row, so a row that leaves a copy on purpose has to remove it itself, as
// keptCopyIsWholeWhenKilled does. If the folder was not made, the list is empty and the check
// passes.
void TestProtocolFile::cleanup()
{
    // Saved or failed and put back, no copy of an old content stays.
    QCOMPARE(QDir(state_.filePath(QStringLiteral("zeitquell"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestProtocolFile::everyEntryFitsThePiecesReserve()
{
    // The longest entries the stopwatch can make, in every type: the rows
    // of each fit the room a piece keeps for its last entry, so no save of
    // any type makes a piece grow its buffer.
    using Entry = zeitquell::ProtocolEntry;
    constexpr std::uint32_t longest = std::numeric_limits<std::uint32_t>::max();
    zeitquell::ProtocolEntries entries;
    for (const Entry& entry : { Entry::AutoStart(), Entry::Start(), Entry::Split(longest, 1),
             Entry::Split(longest, std::numeric_limits<std::uint64_t>::max()), Entry::Stop(longest), Entry::Reset(),
             Entry::Start(), Entry::Split(0, 1), Entry::Split(longest, 2), Entry::Stop(0) })
        entries.Append(entry);
    for (const zeitquell::ProtocolFileType& type : zeitquell::ProtocolFileTypes()) {
        const auto writer = type.makeWriter();
        std::string out;
        writer->AppendBeginning(out);
        QVERIFY2(out.size() <= zeitquell::kLongestEntryReserve, type.name.data());
        for (std::size_t n = 0; n < entries.Size(); ++n) {
            const std::size_t before = out.size();
            writer->AppendRows(out, entries, n);
            const std::size_t grown = out.size() - before;
            const QString name = QString::fromUtf8(type.name.data(), qsizetype(type.name.size()));
            const QString where = QStringLiteral("%1, entry %2: %3 bytes").arg(name).arg(n).arg(grown);
            QVERIFY2(grown <= zeitquell::kLongestEntryReserve, qPrintable(where));
        }
    }
}

void TestProtocolFile::everyTypeIsFoundByItsEnding()
{
    // A typed name's ending picks its type, in any case; each ending names one type.
    for (const zeitquell::ProtocolFileType& type : zeitquell::ProtocolFileTypes()) {
        QVERIFY(!type.name.empty());
        QCOMPARE(zeitquell::FileTypeBySuffix(type.suffix), &type);
        std::string upper(type.suffix);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        QCOMPARE(zeitquell::FileTypeBySuffix(upper), &type);
    }
    QCOMPARE(&zeitquell::ProtocolFileTypes().front(), &zeitquell::DefaultFileType());
    QCOMPARE(zeitquell::FileTypeBySuffix("dat"), nullptr);
    QCOMPARE(zeitquell::FileTypeBySuffix(""), nullptr);
}

void TestProtocolFile::writesTheFileOfEachType_data()
{
    using Entry = zeitquell::ProtocolEntry;
    QTest::addColumn<std::vector<Entry>>("entries");
    // The type by the ending of its files.
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("text") << kSessionEntries << QByteArray("txt") << kSessionBytes;
    QTest::addRow("empty text") << std::vector<Entry>() << QByteArray("txt") << QByteArray();
    QTest::addRow("empty table") << std::vector<Entry>() << QByteArray("csv")
                                 << QByteArray("Ereignis;Nr.;Zeit;Sekunden;Rundenzeit\r\n");
    // Laps run on through a pause, a split taken while paused is one, and
    // a Reset begins the next run at 0.
    const std::vector<Entry> twoRuns { Entry::Start(), Entry::Split(327, 1), Entry::Split(1000, 2), Entry::Stop(1250),
        Entry::Split(1250, 3), Entry::Split(1250, 4), Entry::Start(), Entry::Split(2000, 5), Entry::Stop(2100),
        Entry::Reset(), Entry::AutoStart(), Entry::Start(), Entry::Split(450, 1), Entry::Split(360005, 2) };
    QTest::addRow("table of two runs") << twoRuns << QByteArray("csv")
                                       << QByteArray("Ereignis;Nr.;Zeit;Sekunden;Rundenzeit\r\n"
                                                     "Start;;;;\r\n"
                                                     "Zwischenzeit;1;00:00:03,27;3,27;3,27\r\n"
                                                     "Zwischenzeit;2;00:00:10,00;10,00;6,73\r\n"
                                                     "Stop;;00:00:12,50;12,50;\r\n"
                                                     "Zwischenzeit;3;00:00:12,50;12,50;2,50\r\n"
                                                     "Zwischenzeit;4;00:00:12,50;12,50;0,00\r\n"
                                                     "Start;;;;\r\n"
                                                     "Zwischenzeit;5;00:00:20,00;20,00;7,50\r\n"
                                                     "Stop;;00:00:21,00;21,00;\r\n"
                                                     "Reset;;;;\r\n"
                                                     "Autostart;;;;\r\n"
                                                     "Start;;;;\r\n"
                                                     "Zwischenzeit;1;00:00:04,50;4,50;4,50\r\n"
                                                     "Zwischenzeit;2;01:00:00,05;3600,05;3595,55\r\n");
    QTest::addRow("text of two runs") << twoRuns << QByteArray("txt")
                                      << QByteArray(
                                             "--- Start ---\r\n00:00:03,27 (Zw.Z. 1)\r\n00:00:10,00 (Zw.Z. 2)\r\n"
                                             "00:00:12,50 (Stop)\r\n00:00:12,50 (Zw.Z. 3)\r\n00:00:12,50 (Zw.Z. 4)\r\n"
                                             "--- Start ---\r\n00:00:20,00 (Zw.Z. 5)\r\n00:00:21,00 (Stop)\r\n"
                                             "--- Reset ---\r\n\r\nAutostart-Sequenz eingeleitet\r\n--- Start ---\r\n"
                                             "00:00:04,50 (Zw.Z. 1)\r\n01:00:00,05 (Zw.Z. 2)\r\n");
    const Entry longest = Entry::Split(0xFFFFFFFFu, UINT64_MAX);
    QTest::addRow("the widest split, text") << std::vector<Entry> { longest } << QByteArray("txt")
                                            << QByteArray("11930:27:52,95 (Zw.Z. 18446744073709551615)\r\n");
    QTest::addRow("the widest split, table")
        << std::vector<Entry> { longest } << QByteArray("csv")
        << QByteArray("Ereignis;Nr.;Zeit;Sekunden;Rundenzeit\r\n"
                      "Zwischenzeit;18446744073709551615;11930:27:52,95;42949672,95;42949672,95\r\n");
}

void TestProtocolFile::writesTheFileOfEachType()
{
    QFETCH(std::vector<zeitquell::ProtocolEntry>, entries);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    const zeitquell::ProtocolFileType* named = zeitquell::FileTypeBySuffix(type.toStdString());
    QVERIFY(named);
    zeitquell::ProtocolEntries protocol;
    for (const zeitquell::ProtocolEntry& entry : entries)
        protocol.Append(entry);

    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("written"));
    const int fd = open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QVERIFY(zeitquell::WriteProtocol(protocol, *named, fd));
    close(fd);
    QCOMPARE(ReadAll(path), bytes);
    QCOMPARE(zeitquell::FileBytes(protocol, *named), std::uint64_t(bytes.size()));
}

void TestProtocolFile::writeCutShortStops_data()
{
    QTest::addColumn<qint64>("capacity");
    // The kernel cuts the write at a file size limit, as a full disk does.
    QTest::addRow("nothing fits") << qint64(0);
    QTest::addRow("inside the first piece") << qint64(1000);
    // 65 535 bytes, so the first piece of 65 536 is cut by its last byte.
    QTest::addRow("just short of one piece") << qint64(64 * 1024 - 1);
    // Four whole pieces are 262 144 bytes and five are 327 680, so this limit falls into the
    // fifth.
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
    // Only the soft limit is lowered; the hard one stays, so an ordinary user can raise it again
    // below.
    rlimit limit = original;
    limit.rlim_cur = rlim_t(capacity);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = zeitquell::WriteProtocol(LongProtocol(), kText, fd);
    // Taken at once, because the calls that follow may change errno. The limit is lifted before
    // the first check: a failed check returns, and the following rows would then run with it.
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &original);
    close(fd);

    QVERIFY(!written);
    QCOMPARE(error, EFBIG);
    // What fitted must be there to the last byte, and correct. A write that gives up at the first
    // short count, or repeats bytes after one, shows here.
    QCOMPARE(ReadAll(path), kLongLine.repeated(kLongLines).left(capacity));
}

void TestProtocolFile::savesOrFailsWithItsReason_data()
{
    // A key of kSetups; empty means just the files that every row gets.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    // The files that must hold the new bytes, comma-separated.
    QTest::addColumn<QString>("written");
    // Which way an existing file was saved: a new file renamed over it, or in place.
    QTest::addColumn<QString>("way");
    // Empty: the save succeeds. Else a part of the reason it gives for failing.
    QTest::addColumn<QString>("reason");

    const QString name250 = QString(246, u'a') + QStringLiteral(".txt");
    const QString name255 = QString(251, u'c') + QStringLiteral(".txt");
    // 252 + 4 = 256, one more than a name may have. The two above are 250 and 255 bytes.
    const QString name256 = QString(252, u'b') + QStringLiteral(".txt");
    // 21 * 201 + 8 = 4229 bytes. Each folder name of 200 bytes is allowed by itself, so it is the
    // whole path that is too long.
    const QString longPath = (QString(200, u'd') + u'/').repeated(21) + QStringLiteral("lauf.txt");

    // clang-format off
    // Through a temporary file, renamed over the old one.
    QTest::addRow("new file") << "" << "new.txt" << "new.txt" << "new" << "";
    QTest::addRow("over a file") << "" << "plain.txt" << "plain.txt" << "replaced" << "";
    // Two targets, saved one after the other; each has to keep its own mode.
    QTest::addRow("over a 0600 file, setgid 2751 too") << "modes" << "private.txt,shared.txt"
                                                       << "private.txt,shared.txt" << "replaced" << "";
    // The link must remain a link: only the target's entry may change. The inode is looked up
    // through the link and so is the target's too.
    QTest::addRow("over a link to a file in another folder") << "link to other" << "link.txt" << "other/target.txt" << "replaced" << "";
    QTest::addRow("over a short link to a 250-byte name") << "link to long" << "link.txt" << name250 << "replaced" << "";
    QTest::addRow("new 250-byte name") << "" << name250 << name250 << "new" << "";
    QTest::addRow("over a 250-byte name") << "long" << name250 << name250 << "replaced" << "";
    QTest::addRow("over a 255-byte name") << "long" << name255 << name255 << "replaced" << "";
    QTest::addRow("a 255-byte name against a file size limit")
        << "long, limit" << name255 << "" << "" << "Dateigrößenbeschränkung";
    QTest::addRow("a new file in a 4085-byte folder") << "deep folder" << "" << "" << "new" << "";
    QTest::addRow("a dangling link creates its target") << "dangling" << "link.txt" << "other/new.txt" << "new" << "";
    QTest::addRow("as root, another user's file, its attribute kept") << "nobody's" << "nobody.txt" << "nobody.txt" << "replaced" << "";
    QTest::addRow("a full disk, through a temporary file") << "full" << "mnt/old.txt" << "" << "" << "nicht genug Platz";
    QTest::addRow("a killed save's leftover goes, what is not its stays") << "leftovers" << "new.txt" << "new.txt" << "new" << "";
    // No way is given: after the swap the target's path leads through the new link to another
    // file, so comparing its inode would say nothing.
    QTest::addRow("a folder swapped for a link after it was opened")
        << "swapped folder" << "userdir/file.txt" << "userdir.moved/file.txt" << "" << "";
    QTest::addRow("vfat, over a file") << "vfat" << "vfat/old.txt" << "vfat/old.txt" << "replaced" << "";

    // The kernel's link protections, where they are on.
    QTest::addRow("another user's link in a shared folder is not followed")
        << "foreign link" << "shared/protokoll.txt" << "" << "" << "ist eine Verknüpfung eines anderen Benutzers";
    QTest::addRow("another user's dangling link there creates nothing")
        << "foreign dangling link" << "shared/neu.txt" << "" << "" << "ist eine Verknüpfung eines anderen Benutzers";
    QTest::addRow("with the protection off, that link is followed")
        << "foreign link, unprotected" << "shared/protokoll.txt" << "plain.txt" << "replaced" << "";
    QTest::addRow("the folder owner's link there is followed")
        << "folder owner's link" << "shared/protokoll.txt" << "plain.txt" << "replaced" << "";
    QTest::addRow("another user's file in a shared folder is not written")
        << "foreign file" << "shared/fremd.txt" << "" << "" << "gehört einem anderen Benutzer";
    QTest::addRow("at 2, nor in a folder its group shares")
        << "foreign file, group folder, 2" << "shared/fremd.txt" << "" << "" << "gehört einem anderen Benutzer";
    QTest::addRow("at 1, that one is written")
        << "foreign file, group folder, 1" << "shared/fremd.txt" << "shared/fremd.txt" << "replaced" << "";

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
    QTest::addRow("a file mounted over its name") << "bind-mounted" << "mounted.txt" << "mounted.txt" << "in place" << "";
    // The way is left open, since the overlay may copy the file up first, and whether its inode
    // number survives is not the save's doing.
    QTest::addRow("a hard-linked file of an overlay's lower layer") << "overlay" << "merged/a.txt"
                                                                   << "merged/a.txt" << "" << "";
    QTest::addRow("a failed write in place: the old content put back")
        << "hard link, failing writer" << "plain.txt" << "" << "" << "Ein-/Ausgabefehler. Der alte Inhalt der Datei ist wiederhergestellt.";
    QTest::addRow("btrfs nearly full: refused before a byte is overwritten")
        << "btrfs" << "btrfs/old.txt" << "" << "" << "nicht genug Platz frei.";
    QTest::addRow("btrfs, a hard-linked file") << "btrfs, room" << "btrfs/old.txt" << "btrfs/old.txt,btrfs/twin.txt" << "in place" << "";
    QTest::addRow("where it cannot be put back, it is kept")
        << "hard link, failing writer, no way back" << "plain.txt" << "" << "" << "er liegt jetzt in";

    // One save of a file at a time.
    QTest::addRow("a second save gives up while another saves a file")
        << "another save" << "plain.txt" << "plain.txt" << "replaced" << "gerade von einem anderen Programm gespeichert";
    QTest::addRow("and a hard-linked one")
        << "another save, hard link" << "plain.txt" << "plain.txt,twin.txt" << "in place" << "gerade von einem anderen Programm gespeichert";
    // Two replacements in a row may give the file its old inode number again.
    QTest::addRow("a second save waits for a short one, then writes whole")
        << "another short save" << "plain.txt" << "plain.txt" << "" << "";
    QTest::addRow("and onto a hard-linked one")
        << "another short save, hard link" << "plain.txt" << "plain.txt,twin.txt" << "in place" << "";
    QTest::addRow("a file with another program's lease") << "lease" << "plain.txt" << "" << "" << "von einem anderen Programm benutzt";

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
    QTest::addRow("a new file in a folder of the kernel") << "kernel folder" << "kernel/neu.txt" << ""
                                                         << "" << "gehört zum Systemkern";
    QTest::addRow("missing folder") << "" << "nowhere/protocol.txt" << "" << "" << "existiert nicht";
    QTest::addRow("path under a regular file") << "" << "plain.txt/protocol.txt" << "" << "" << "ist eine Datei, kein Ordner";
    QTest::addRow("folder as target") << "" << "folder" << "" << "" << "Das Ziel ist ein Ordner";
    QTest::addRow("a link put at the name during the writing stays")
        << "link during the writing" << "plain.txt" << "" << "" << "durch etwas anderes ersetzt";
    QTest::addRow("a pipe made at a new file's name during the writing stays")
        << "pipe during the writing" << "new.txt" << "" << "" << "etwas anderes entstanden";
    QTest::addRow("vfat, a name with a colon") << "vfat" << "vfat/zeit:1.txt" << "" << "" << "Zeichen, die dieses Dateisystem nicht annimmt";
    // clang-format on
}

void TestProtocolFile::savesOrFailsWithItsReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QString, way);
    QFETCH(QString, reason);

    // Declared before the row, so it is destroyed after it, when the undo steps have taken away
    // the mounts and inode flags that would stop its removal.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    Row row(scratch.path(), target, written);
    QVERIFY(WriteFile(row.dir.filePath(QStringLiteral("plain.txt")), kOldBytes));
    QVERIFY(row.dir.mkpath(QStringLiteral("folder/inside")));
    QVERIFY(row.dir.mkpath(QStringLiteral("other")));
    const auto setUp = kSetups.find(setup);
    QVERIFY2(setUp != kSetups.end(), qPrintable(setup));
    (*setUp)(row);
    // A failed check inside the setup returned only from the setup, so it is asked for here. A
    // failure counts before a reason to skip.
    if (QTest::currentTestFailed())
        return;
    if (!row.skip.isEmpty())
        QSKIP(qPrintable(row.skip));
    const QStringList targets = row.target.split(u',');

    const QMap<QString, QByteArray> before = Snapshot(row.dir.path());
    // stat follows links, so a link stands for the file it leads to. A missing file gives 0.
    const auto inode = [&row](const QString& name) {
        struct stat status = {};
        return stat(row.At(name).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    QList<ino_t> inodesBefore;
    for (const QString& name : targets)
        inodesBefore << inode(name);
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    QList<zeitquell::ProtocolSave> results;
    for (const QString& name : targets) {
        const QString path = row.dir.filePath(name);
        if (row.asUser) {
            results << SaveAsNobody(program_, path);
            continue;
        }
        // Larger than the old file, smaller than the new protocol.
        rlimit limit = original;
        // Room for the old nine bytes and for the beginning of the new content, but not for its
        // 460 000 bytes. Like the hooks, the limit holds for one save and is lifted before the
        // next check.
        limit.rlim_cur = 4096;
        if (row.limited)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const HooksInPlace hooks(row.hooks);
        results << zeitquell::SaveProtocol(
            row.longProtocol ? LongProtocol() : Session(), kText, Encoded(path).toStdString());
        setrlimit(RLIMIT_FSIZE, &original);
    }
    if (row.afterSave) {
        // Before the second snapshot, because the other save may only now write its content.
        row.afterSave();
        if (QTest::currentTestFailed())
            return;
    }

    // What the setup says is applied first. Its changes can create the very entry that the loop
    // below fills, as the moved folder's "userdir.moved/file.txt" does.
    QMap<QString, QByteArray> expected = before;
    if (row.alsoExpected)
        row.alsoExpected(expected);
    for (const QString& name : row.written.split(u',', Qt::SkipEmptyParts)) {
        // An existing file keeps its mode, owner and attributes and changes its bytes alone. A new
        // one gets the mode the mask allows, belongs to the user of this process and has no
        // attributes.
        if (expected.contains(name)) {
            expected[name] = WithBytes(expected[name], kSessionBytes);
        } else {
            expected[name] = QByteArray::number(NewFileMode(), 8) + ' ' + QByteArray::number(geteuid()) + ':'
                + QByteArray::number(getegid()) + "  " + kSessionBytes;
        }
    }
    QMap<QString, QByteArray> after = Snapshot(row.dir.path());
    if (row.checkAfter) {
        // It may take names it cannot foretell out of the one tree or copy them into the other, so
        // it runs before the comparison.
        row.checkAfter(after, expected, results);
        if (QTest::currentTestFailed())
            return;
    }
    const QString difference = TreeDifference(after, expected);  // and no temporary file anywhere
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // A rename puts a new inode under the name, and writing in place keeps the old one. The values
    // "new" and "" are not checked here.
    for (qsizetype n = 0; n < targets.size() && !way.isEmpty(); ++n) {
        if (way == u"replaced")
            QVERIFY2(inode(targets[n]) != inodesBefore[n], "written in place, not replaced");
        else if (way == u"in place")
            QVERIFY2(inode(targets[n]) == inodesBefore[n], "replaced, not written in place");
    }
    for (const zeitquell::ProtocolSave& result : results) {
        const QString said = QString::fromStdString(result.failureReason);
        // An empty reason in the table means the save must succeed, and a success must not carry a
        // message.
        QVERIFY2(result.saved == reason.isEmpty(), qPrintable(said));
        if (reason.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }
}

void TestProtocolFile::cancelledSaveKeepsTheOldFile_data()
{
    // A file with one name is replaced whole; with two, written in place.
    QTest::addColumn<bool>("hardLink");
    // Cancelled before the first piece, or after the save wrote a part.
    QTest::addColumn<bool>("partWritten");
    QTest::addRow("replaced whole, at once") << false << false;
    QTest::addRow("replaced whole, part way") << false << true;
    QTest::addRow("in place, at once") << true << false;
    QTest::addRow("in place, part way") << true << true;
}

void TestProtocolFile::cancelledSaveKeepsTheOldFile()
{
    // The program ends during a save: the save stops, and the file, by
    // each of its names, holds its old content, with nothing beside it.
    QFETCH(bool, hardLink);
    QFETCH(bool, partWritten);
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("lauf.txt"));
    const QByteArray old = "old content\r\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    QStringList names { QStringLiteral("lauf.txt") };
    if (hardLink) {
        const QString twin = scratch.filePath(QStringLiteral("zwilling.txt"));
        QCOMPARE(link(Encoded(path).constData(), Encoded(twin).constData()), 0);
        names << QStringLiteral("zwilling.txt");
    }
    zeitquell::SaveProgress progress;
    // Either cancelled before the save begins, or left for the hook to do after it has written
    // something.
    progress.cancelled = !partWritten;
    WriteHooks hooks;
    if (partWritten) {
        // Twenty bytes go out before the cancel, more than the thirteen of the old content. The
        // real writer is called after that and has to notice the cancel by itself; in the row in
        // place the save must then put the old content back.
        hooks.write = [&progress](int fd, const zeitquell::ContentWriter& write) {
            const QByteArray part = kSessionBytes.left(20);
            // The leading colons are needed: the parameter named write hides the system call.
            if (::write(fd, part.constData(), std::size_t(part.size())) != part.size())
                return false;
            progress.cancelled = true;
            return write(fd);
        };
    }
    const HooksInPlace inPlace(hooks);
    const zeitquell::ProtocolSave result
        = zeitquell::SaveProtocol(LongProtocol(), kText, Encoded(path).toStdString(), &progress);
    QVERIFY(!result.saved);
    QVERIFY2(
        QString::fromStdString(result.failureReason).contains(QStringLiteral("beendet")), result.failureReason.c_str());
    for (const QString& name : names)
        QCOMPARE(ReadAll(scratch.filePath(name)), old);
    names.sort();
    // The full list, hidden names included, so a temporary file left beside the old one fails the
    // row.
    QCOMPARE(
        QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
}

namespace {

// A file with two names, so that a save writes it in place, after copying
// its old content: lines enough for many of the copy's pieces.
QByteArray WriteTwinnedFile(const QTemporaryDir& scratch, qsizetype atLeast)
{
    // Each line has its own number, so a copy with a piece missing, doubled or out of place
    // differs from the original. Empty bytes mean that the file could not be made, which the
    // callers check.
    QByteArray old;
    for (int line = 0; old.size() < atLeast; ++line)
        old += "alte Zeile " + QByteArray::number(line) + "\r\n";
    QFile file(scratch.filePath(QStringLiteral("lauf.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size())
        return {};
    file.close();
    if (link(Encoded(scratch.filePath(QStringLiteral("lauf.txt"))).constData(),
            Encoded(scratch.filePath(QStringLiteral("zwilling.txt"))).constData())
        != 0)
        return {};
    return old;
}

bool WriteNewContent(int fd)
{
    // The 5 is also the size the callers announce to WriteFileSafely; the two must stay the same.
    return zeitquell::WriteAll(fd, "neu\r\n", 5);
}

// An environment variable set for one test, and set back after it.
struct EnvironmentFor {
    // The name is kept as a pointer, so it has to outlive the object, as a string literal does.
    // was_ separates a variable that was empty from one that was not set, which qgetenv alone
    // cannot tell. Both are read before the new value is set.
    EnvironmentFor(const char* name, const QByteArray& value)
        : name_(name)
        , before_(qgetenv(name))
        , was_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentFor()
    {
        if (was_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly while the other is still meant
    // to hold.
    EnvironmentFor(const EnvironmentFor&) = delete;
    EnvironmentFor& operator=(const EnvironmentFor&) = delete;

private:
    const char* name_;
    QByteArray before_;
    bool was_;
};

}  // namespace

void TestProtocolFile::keptCopyIsWholeWhenKilled_data()
{
    QTest::addColumn<bool>("whileCopying");
    QTest::addRow("while the old content is copied") << true;
    QTest::addRow("while the new content is written") << false;
}

void TestProtocolFile::keptCopyIsWholeWhenKilled()
{
    // SIGKILL in the middle of a save in place: the file stands as it was,
    // and whatever lies under a kept copy's name holds its old content
    // whole, as the user is told to copy it back.
    QFETCH(bool, whileCopying);
    QTemporaryDir scratch;
    const QByteArray old = WriteTwinnedFile(scratch, 400 * 1024);
    QVERIFY(!old.isEmpty());
    const std::string path = Encoded(scratch.filePath(QStringLiteral("lauf.txt"))).toStdString();
    // Carries one byte from the child when it has reached the moment to be killed, so the test
    // needs no waiting time that could be too short.
    int stopped[2] = {};
    QCOMPARE(pipe(stopped), 0);
    const pid_t saver = fork();
    QVERIFY(saver >= 0);
    // The child leaves only through _exit or the kill. A normal return would run the destructors
    // of its copies of the temporary folders and delete the parent's files.
    if (saver == 0) {
        close(stopped[0]);
        // Says it stands at the moment, and waits there for its end.
        const auto standStill = [fd = stopped[1]]() {
            if (::write(fd, "!", 1) == 1)
                pause();
            _exit(2);
        };
        int pieces = 0;
        WriteHooks hooks;
        if (whileCopying) {
            hooks.pieceCopied = [&pieces, standStill]() {
                // At the second piece the copy is begun but not whole: the file of 400 KiB has
                // more than two.
                if (++pieces == 2)
                    standStill();
            };
        } else {
            hooks.write = [standStill](int, const zeitquell::ContentWriter&) {
                // Nothing is written before the stop, so the file still holds its old content when
                // the kill comes, while its copy is already finished.
                standStill();
                return false;
            };
        }
        const HooksInPlace inPlace(hooks);
        zeitquell::WriteFileSafely(path, 5, WriteNewContent);
        // Reached if the save ended without coming to the chosen moment. The parent then reads no
        // byte and the row fails instead of hanging.
        _exit(3);
    }
    // With this end still open here, the read below would not see the end of the pipe if the child
    // died early.
    close(stopped[1]);
    char said = 0;
    const ssize_t got = read(stopped[0], &said, 1);
    close(stopped[0]);
    // Killed and waited for before the first check on the result, so that a failing row leaves no
    // child behind.
    kill(saver, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(saver, &status, 0), saver);
    QCOMPARE(got, ssize_t(1));
    // Rules out that the child ended by itself with one of its exit codes.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("lauf.txt"))), old);
    const QDir kept(state_.filePath(QStringLiteral("zeitquell")));
    // Only finished copies have names of this form. A copy that was interrupted may lie in the
    // folder under another name, which the user is not pointed to.
    const QStringList copies = kept.entryList({ QStringLiteral("lauf.txt.alt-*") }, QDir::Files | QDir::Hidden);
    for (const QString& copy : copies)
        QCOMPARE(ReadAll(kept.filePath(copy)), old);
    // Once whole, the copy is there for the user until the file is written.
    QCOMPARE(copies.size(), whileCopying ? 0 : 1);
    // What a killed save leaves is for the user (or the next save) to clear.
    for (const QString& left : kept.entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::remove(kept.filePath(left)));
}

void TestProtocolFile::keptCopyFindsRoomElsewhere_data()
{
    QTest::addColumn<bool>("temporaryFolderFull");
    QTest::addRow("the state folder full: the temporary folder keeps it") << false;
    QTest::addRow("both full: the failure names both") << true;
}

void TestProtocolFile::keptCopyFindsRoomElsewhere()
{
    // The old content of a file too big to be held in memory (16 MB)
    // needs a disk for its copy: the state folder's, or else the
    // temporary folder's. A save fails only where neither has room, and
    // says where there was none; the file's own disk has room either way.
    QFETCH(bool, temporaryFolderFull);
    if (geteuid() != 0)
        QSKIP("mounting a full disk needs root");
    QTemporaryDir scratch;
    // 17 MB, just over the size up to which the old content is held in memory, so the save has to
    // find a disk for it.
    const QByteArray old = WriteTwinnedFile(scratch, 17 * 1024 * 1024);
    QVERIFY(!old.isEmpty());
    std::vector<QByteArray> mounted;
    // Mounts a tmpfs of 64 KiB and fills it. Returns its path, or empty bytes if the mount is not
    // allowed.
    const auto fullDisk = [&scratch, &mounted](const QString& name) {
        const QByteArray at = Encoded(scratch.filePath(name));
        if (!QDir(scratch.path()).mkpath(name) || mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
            return QByteArray();
        mounted.push_back(at);
        FillUp(scratch.filePath(name + QStringLiteral("/filler")));
        return at;
    };
    const QByteArray state = fullDisk(QStringLiteral("state"));
    QDir(scratch.path()).mkpath(QStringLiteral("tmp"));
    const QByteArray temporary
        = temporaryFolderFull ? fullDisk(QStringLiteral("fulltmp")) : Encoded(scratch.filePath(QStringLiteral("tmp")));
    // Declared after the scratch folder, so it runs before that is deleted, on each way out of the
    // test, the skip included.
    const auto unmount = qScopeGuard([&mounted]() {
        for (const QByteArray& at : mounted)
            umount2(at.constData(), MNT_DETACH);
    });
    if (state.isEmpty() || temporary.isEmpty())
        QSKIP("this machine does not mount a tmpfs here");
    // The two places a copy can go, state folder first. Set through EnvironmentFor, since later
    // rows need the state folder that initTestCase chose.
    const EnvironmentFor stateHome("XDG_STATE_HOME", state);
    const EnvironmentFor temporaryHome("TMPDIR", temporary);

    const std::string path = Encoded(scratch.filePath(QStringLiteral("lauf.txt"))).toStdString();
    const zeitquell::WriteOutcome outcome = zeitquell::WriteFileSafely(path, 5, WriteNewContent);
    if (!temporaryFolderFull) {
        QVERIFY2(outcome.Succeeded(), zeitquell::DescribeSaveFailure(outcome, path).c_str());
        // Read by the second name: the new content appears there only if the file was written in
        // place.
        QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("zwilling.txt"))), QByteArray("neu\r\n"));
        // The copy went once the new content was on the disk.
        QCOMPARE(QDir(scratch.filePath(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QVERIFY(!outcome.Succeeded());
    const QString said = QString::fromStdString(zeitquell::DescribeSaveFailure(outcome, path));
    QVERIFY2(said.contains(QStringLiteral("nicht genug Platz frei")), qPrintable(said));
    // The user can make room only where the message says it is missing, so both folders have to be
    // named.
    QVERIFY2(said.contains(QString::fromLocal8Bit(state)), qPrintable(said));
    QVERIFY2(said.contains(QString::fromLocal8Bit(temporary)), qPrintable(said));
    // The save gave up before it touched the file, because there was nowhere to keep what it would
    // overwrite.
    QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("lauf.txt"))), old);
}

void TestProtocolFile::cancelStopsEveryLongStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addRow("the copy of the old content") << "copy";
    QTest::addRow("the wait for another save of the file") << "lock";
}

void TestProtocolFile::cancelStopsEveryLongStep()
{
    // The program is told to end (SIGTERM) during a long step of a save in
    // place: the step stops at its next piece, the file stays as it was,
    // and no copy of its old content is left (cleanup checks the state folder).
    QFETCH(QString, step);
    QTemporaryDir scratch;
    const QByteArray old = WriteTwinnedFile(scratch, 2 * 1024 * 1024);
    QVERIFY(!old.isEmpty());
    const QString path = scratch.filePath(QStringLiteral("lauf.txt"));
    zeitquell::SaveProgress progress;
    int pieces = 0;
    WriteHooks hooks;
    int otherSave = -1;
    const auto closeOtherSave = qScopeGuard([&otherSave]() {
        if (otherSave >= 0)
            close(otherSave);
    });
    if (step == u"copy") {
        hooks.pieceCopied = [&]() {
            if (++pieces == 2)
                progress.cancelled = true;
        };
    } else {
        otherSave = open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(otherSave >= 0 && flock(otherSave, LOCK_EX) == 0);
        hooks.whileAnotherSaves = [&progress]() { progress.cancelled = true; };
    }
    const HooksInPlace inPlace(hooks);
    const zeitquell::ProtocolSave result
        = zeitquell::SaveProtocol(LongProtocol(), kText, Encoded(path).toStdString(), &progress);
    QVERIFY(!result.saved);
    // Cancelled, not "another program saves it" after its wait.
    QVERIFY2(
        QString::fromStdString(result.failureReason).contains(QStringLiteral("beendet")), result.failureReason.c_str());
    // Not a piece more after the cancel.
    if (step == u"copy")
        QCOMPARE(pieces, 2);
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("zwilling.txt"))), old);
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("lauf.txt"), QStringLiteral("zwilling.txt") }));
}

void TestProtocolFile::copyStepNamesItsFolder_data()
{
    QTest::addColumn<bool>("temporaryFolderReadOnly");
    QTest::addRow("no state folder, $TMPDIR missing: the system's temporary folder keeps it") << false;
    QTest::addRow("no state folder, $TMPDIR read-only: the failure names $TMPDIR") << true;
}

void TestProtocolFile::copyStepNamesItsFolder()
{
    // A file too big to be held in memory (16 MB) is written in place only
    // after its old content was copied to a disk. Where no folder takes
    // the copy, the message names the folder that refused it and why, not
    // the file, which the user may well write.
    QFETCH(bool, temporaryFolderReadOnly);
    QTemporaryDir scratch;
    const QByteArray old = WriteTwinnedFile(scratch, 17 * 1024 * 1024);
    QVERIFY(!old.isEmpty());
    // The state folder would be below a file.
    QVERIFY(WriteFile(scratch.filePath(QStringLiteral("kein-ordner")), "x"));
    const EnvironmentFor stateHome("XDG_STATE_HOME", Encoded(scratch.filePath(QStringLiteral("kein-ordner"))));
    QByteArray temporary = Encoded(scratch.filePath(QStringLiteral("fehlt")));
    if (temporaryFolderReadOnly) {
        if (geteuid() != 0)
            QSKIP("mounting a read-only disk needs root");
        temporary = Encoded(scratch.filePath(QStringLiteral("ro")));
        QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("ro")));
        if (mount("tmpfs", temporary.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            QSKIP("this machine does not mount a tmpfs here");
    }
    const auto unmount = qScopeGuard([&]() {
        if (temporaryFolderReadOnly)
            umount2(temporary.constData(), MNT_DETACH);
    });
    const EnvironmentFor temporaryHome("TMPDIR", temporary);

    const std::string path = Encoded(scratch.filePath(QStringLiteral("lauf.txt"))).toStdString();
    const zeitquell::WriteOutcome outcome = zeitquell::WriteFileSafely(path, 5, WriteNewContent);
    const QString said = QString::fromStdString(zeitquell::DescribeSaveFailure(outcome, path));
    if (!temporaryFolderReadOnly) {
        QVERIFY2(outcome.Succeeded(), qPrintable(said));
        QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("zwilling.txt"))), QByteArray("neu\r\n"));
        return;
    }
    QVERIFY(!outcome.Succeeded());
    const QString readOnly = QStringLiteral("„%1/lauf.txt“ liegt auf einem Datenträger, der nur zum Lesen");
    QVERIFY2(said.contains(readOnly.arg(QString::fromLocal8Bit(temporary))), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("darf nicht überschrieben")), qPrintable(said));
    QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("lauf.txt"))), old);
}

void TestProtocolFile::keptCopyNameIsWholeCharacters()
{
    // A kept copy is named after the file, cut short for a long name: cut
    // between characters, so the name is one a file manager can show.
    QTemporaryDir scratch;
    const QString name = u'x' + QString(120, u'ä') + QStringLiteral(".txt");
    QCOMPARE(name.toUtf8().size(), 245);
    const QString path = scratch.filePath(name);
    QVERIFY(WriteFile(path, "alt\r\n"));
    QCOMPARE(link(Encoded(path).constData(), Encoded(scratch.filePath(QStringLiteral("zwilling.txt"))).constData()), 0);
    const std::filesystem::path kept = Encoded(state_.filePath(QStringLiteral("zeitquell"))).toStdString();
    // The names as the file system has them, bytes and all.
    std::vector<std::string> copies;
    WriteHooks hooks;
    // While the new content is written, the copy stands under its name.
    hooks.write = [&](int fd, const zeitquell::ContentWriter& write) {
        for (const auto& entry : std::filesystem::directory_iterator(kept))
            copies.push_back(entry.path().filename().string());
        return write(fd);
    };
    const HooksInPlace inPlace(hooks);
    QVERIFY(zeitquell::WriteFileSafely(Encoded(path).toStdString(), 5, WriteNewContent).Succeeded());
    QCOMPARE(copies.size(), std::size_t(1));
    const QByteArray raw = QByteArray::fromStdString(copies.front());
    QVERIFY2(QString::fromUtf8(raw).toUtf8() == raw, raw.toHex().constData());
    QVERIFY2(raw.startsWith((u'x' + QString(99, u'ä') + QStringLiteral(".alt-")).toUtf8()), raw.toHex().constData());
    QCOMPARE(ReadAll(path), QByteArray("neu\r\n"));
}

int main(int argc, char** argv)
{
    // The other program of the lease row, see SetUpLease.
    if (const char* path = getenv(kHoldLease)) {
        // The kernel tells the holder with SIGIO that someone wants the file.
        std::signal(SIGIO, SIG_IGN);
        // Opened for reading only, as the kernel demands for a read lease. Such a lease stands
        // against anyone who opens the file for writing.
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
            // This text goes to SetUpLease, which shows it as the reason for skipping the row.
            std::puts(strerror(errno));
            return 3;
        }
        std::puts("held");
        // The output is a pipe and therefore buffered. Without the flush SetUpLease would wait its
        // ten seconds and fail.
        std::fflush(stdout);
        char ignored = 0;
        // Waits for the end of input, which comes when the parent closes the channel or ends.
        // Leaving the program gives the lease up.
        while (read(STDIN_FILENO, &ignored, 1) > 0) { }
        return 0;
    }
    // The save of an unprivileged run, see SaveAsNobody.
    if (const char* path = getenv(kSaveAsUser)) {
        // Runs without Qt's test machinery, so that the reason is the only thing on the output.
        // SaveAsNobody reads that line and takes the exit code 0 as saved.
        const zeitquell::ProtocolSave result = zeitquell::SaveProtocol(Session(), kText, path);
        std::puts(result.failureReason.c_str());
        return result.saved ? 0 : 3;
    }
    // Reached only when neither variable is set, since the child runs above must not start the
    // tests again.
    QCoreApplication app(argc, argv);
    TestProtocolFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProtocolFile.moc"

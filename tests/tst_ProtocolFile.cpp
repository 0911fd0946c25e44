// Writing the protocol file: the bytes, short writes, and every kind of
// target a user can name in the save dialog.
#include "LimitedDevice.h"
#include "core/ProtocolStore.h"
#include "ui/List/ProtocolFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const char* const kSession[] = {
    "--- Start ---", "00:00:03,27 (Zw.Z. 1)", "00:00:05,80 (Stop)", "--- Reset ---", "",
    "Autostart-Sequenz eingeleitet", "--- Start ---",
};
const QByteArray kSessionBytes = "--- Start ---\r\n00:00:03,27 (Zw.Z. 1)\r\n00:00:05,80 (Stop)\r\n--- Reset ---\r\n\r\n"
                                 "Autostart-Sequenz eingeleitet\r\n--- Start ---\r\n";
const QByteArray kOldBytes = "keep me\r\n";

zeitquell::ProtocolStore Session()
{
    zeitquell::ProtocolStore lines;
    for (const char* line : kSession)
        lines.Append(line);
    return lines;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry of a folder tree with what it is and, for regular files, what
// it holds: a failed save must leave this exactly as it was.
QMap<QString, QByteArray> Snapshot(const QString& folder, const QString& prefix = {})
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        const QString key = prefix + name;
        if (S_ISLNK(status.st_mode))
            entries[key] = "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
        else if (S_ISDIR(status.st_mode))
            entries.insert(Snapshot(path, key + u'/')), entries[key] = "folder";
        else if (S_ISREG(status.st_mode))
            entries[key] = ReadAll(path);
        else
            entries[key] = "special " + QByteArray::number(status.st_mode & S_IFMT, 8);
    }
    return entries;
}

}  // namespace

class TestProtocolFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesEveryLineWithCrLf();
    void shortWriteStops_data();
    void shortWriteStops();
    void savesOrFailsWithItsReason_data();
    void savesOrFailsWithItsReason();
    void overwritesWritableFileInLockedFolder();
};

void TestProtocolFile::writesEveryLineWithCrLf()
{
    LimitedDevice device(1 << 20);
    QVERIFY(WriteProtocol(Session(), device));
    QCOMPARE(device.taken, kSessionBytes);

    LimitedDevice empty(1 << 20);
    QVERIFY(WriteProtocol(zeitquell::ProtocolStore(), empty));
    QCOMPARE(empty.taken, QByteArray());
}

void TestProtocolFile::shortWriteStops_data()
{
    QTest::addColumn<qint64>("capacity");
    // A protocol of 400 KB, written in pieces of 64 KiB.
    QTest::addRow("nothing fits") << qint64(0);
    QTest::addRow("inside the first piece") << qint64(1000);
    QTest::addRow("just short of one piece") << qint64(64 * 1024 - 1);
    QTest::addRow("in a later piece") << qint64(300'000);
    QTest::addRow("one byte short of the whole") << qint64(22 * 20'000 - 1);
}

void TestProtocolFile::shortWriteStops()
{
    QFETCH(qint64, capacity);
    zeitquell::ProtocolStore lines;
    for (int n = 0; n < 20'000; ++n)
        lines.Append("00:00:03,27 (Zw.Z. 1)");
    LimitedDevice device(capacity);
    QVERIFY(!WriteProtocol(lines, device));
    QCOMPARE(device.taken.size(), capacity);
    QCOMPARE(device.taken, QByteArray("00:00:03,27 (Zw.Z. 1)\r\n").repeated(20'000).left(capacity));
}

void TestProtocolFile::savesOrFailsWithItsReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("written");  // the file that must hold the bytes; empty: the save fails
    QTest::addColumn<QString>("reason");

    const QString name250 = QString(246, u'a') + QStringLiteral(".txt");
    const QString name256 = QString(252, u'b') + QStringLiteral(".txt");
    QTest::addRow("new file") << "" << "new.txt" << "new.txt" << "";
    QTest::addRow("over a file") << "" << "plain.txt" << "plain.txt" << "";
    QTest::addRow("over a link to a file") << "link" << "link.txt" << "plain.txt" << "";
    QTest::addRow("new 250-byte name") << "" << name250 << name250 << "";
    QTest::addRow("over a 250-byte name") << "long" << name250 << name250 << "";
    QTest::addRow("name longer than 255 bytes") << "" << name256 << "" << "länger als 255 Bytes";
    QTest::addRow("over a FIFO") << "fifo" << "pipe.txt" << "" << "ist eine benannte Pipe, keine gewöhnliche Datei";
    QTest::addRow("over a link to a device") << "device" << "device.txt" << "" << "ist ein Gerät, keine gewöhnliche Datei";
    QTest::addRow("missing folder") << "" << "nowhere/protocol.txt" << "" << "existiert nicht";
    QTest::addRow("path under a regular file") << "" << "plain.txt/protocol.txt" << "" << "ist eine Datei, kein Ordner";
    QTest::addRow("folder as target") << "" << "folder" << "" << "Das Ziel ist ein Ordner";
}

void TestProtocolFile::savesOrFailsWithItsReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QString, reason);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    WriteFile(dir.filePath(QStringLiteral("plain.txt")), kOldBytes);
    QVERIFY(dir.mkpath(QStringLiteral("folder/inside")));
    const QByteArray at = QFile::encodeName(dir.filePath(target));
    if (setup == u"link") {
        QCOMPARE(symlink("plain.txt", at.constData()), 0);
    } else if (setup == u"long") {
        WriteFile(dir.filePath(target), kOldBytes);
    } else if (setup == u"fifo") {
        QCOMPARE(mkfifo(at.constData(), 0644), 0);
    } else if (setup == u"device") {
        // A node of the scratch folder's own, never one under /dev.
        const QByteArray node = QFile::encodeName(dir.filePath(QStringLiteral("full")));
        if (mknod(node.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QSKIP("this machine does not allow making a device node");
        QCOMPARE(symlink("full", at.constData()), 0);
    }
    const QMap<QString, QByteArray> before = Snapshot(dir.path());

    const ProtocolSave result = SaveProtocol(Session(), dir.filePath(target));

    QMap<QString, QByteArray> expected = before;
    if (!written.isEmpty())
        expected[written] = kSessionBytes;
    QCOMPARE(Snapshot(dir.path()), expected);  // and no temporary file anywhere
    QCOMPARE(result.saved, !written.isEmpty());
    if (written.isEmpty())
        QVERIFY2(result.failureReason.contains(reason), qPrintable(result.failureReason));
    else
        QCOMPARE(result.failureReason, QString());
}

void TestProtocolFile::overwritesWritableFileInLockedFolder()
{
    // Root may write anywhere; the case means something only for a user, so
    // as root the test runs itself again as nobody.
    if (geteuid() == 0) {
        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        const QString program = copy.filePath(QStringLiteral("tst_ProtocolFile"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::setPermissions(copy.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        QProcess asUser;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        asUser.setProcessEnvironment(environment);
        asUser.setProcessChannelMode(QProcess::MergedChannels);
        asUser.start(QStringLiteral("setpriv"), { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
            QStringLiteral("overwritesWritableFileInLockedFolder") });
        QVERIFY(asUser.waitForFinished(60'000));
        const QByteArray output = asUser.readAll();
        QVERIFY2(asUser.exitStatus() == QProcess::NormalExit && asUser.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestProtocolFile::overwritesWritableFileInLockedFolder()"), output.constData());
        return;
    }

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const QString path = dir.filePath(QStringLiteral("protocol.txt"));
    WriteFile(path, kOldBytes);
    const QFile::Permissions open = QFile::permissions(dir.path());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));

    const ProtocolSave overwritten = SaveProtocol(Session(), path);
    const ProtocolSave created = SaveProtocol(Session(), dir.filePath(QStringLiteral("new.txt")));
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY(QFile::setPermissions(dir.path(), open));

    QVERIFY2(overwritten.saved, qPrintable(overwritten.failureReason));
    QCOMPARE(ReadAll(path), kSessionBytes);
    QVERIFY(!created.saved);
    QVERIFY2(created.failureReason.contains(QStringLiteral("darf nicht geschrieben werden")),
        qPrintable(created.failureReason));
    QCOMPARE(entries, QStringList { QStringLiteral("protocol.txt") });
}

QTEST_GUILESS_MAIN(TestProtocolFile)
#include "tst_ProtocolFile.moc"

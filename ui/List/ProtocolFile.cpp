#include "ProtocolFile.h"

#include "core/ProtocolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <string>

#include <sys/stat.h>

namespace {

// Bytes handed to the file at once: a long protocol is written in pieces
// rather than built whole in memory first.
constexpr std::size_t kChunkBytes = 64 * 1024;
// A piece stops at the first line that reaches the budget, so it may run
// over by one line; the reserve covers any line the stopwatch writes.
constexpr std::size_t kLongestLineReserve = 256;
// QSaveFile names its temporary file after the target plus ".XXXXXX".
constexpr qsizetype kTemporarySuffixBytes = 7;

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What stands at fileName, after following links; empty when nothing does
// or it is a regular file.
QString WhyNotARegularFile(const QString& fileName)
{
    struct stat status {};
    if (stat(QFile::encodeName(fileName).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("Das Ziel ist ein Ordner, keine Datei.");
    const char* what = S_ISFIFO(status.st_mode)   ? "eine benannte Pipe"
                       : S_ISSOCK(status.st_mode) ? "ein Socket"
                                                  : "ein Gerät";
    return QStringLiteral("„%1“ ist %2, keine gewöhnliche Datei; es wird nicht ersetzt.")
        .arg(Native(fileName), QString::fromUtf8(what));
}

// Why a save failed, in words for the user. The system's own error texts
// are not translated, so the usual causes are named here.
QString FailureReason(const QString& fileName, bool writtenShort, const QString& detail)
{
    const QFileInfo target(fileName);
    QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
            folder.setFile(folder.absolutePath());
        if (folder.exists() && !folder.isDir())
            return QStringLiteral("„%1“ ist eine Datei, kein Ordner.").arg(Native(folder.absoluteFilePath()));
        return QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(Native(target.absolutePath()));
    }
    if (target.exists() && !target.isWritable())
        return QStringLiteral("Die Datei „%1“ darf nicht überschrieben werden.").arg(Native(fileName));
    if (!target.exists() && !folder.isWritable())
        return QStringLiteral("Im Ordner „%1“ darf nicht geschrieben werden.").arg(Native(target.absolutePath()));
    if (writtenShort)
        return QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden; ist der Datenträger voll?");
    return QStringLiteral("Fehler des Systems: %1").arg(detail);
}

struct Attempt {
    bool saved = false;
    bool writtenShort = false;
    QString detail;
};

// Through a temporary file beside the target, renamed over it at the end;
// where the folder takes no new file but the target may be written, into
// the target itself.
Attempt SaveThroughTemporaryFile(const zeitquell::ProtocolStore& lines, const QString& fileName)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    Attempt attempt;
    if (file.open(QIODevice::WriteOnly)) {
        if (WriteProtocol(lines, file))
            attempt.saved = file.commit() && file.error() == QFileDevice::NoError;
        else
            attempt.writtenShort = true;
    }
    attempt.detail = file.errorString();
    // Leaving scope removes a temporary file that was not committed.
    return attempt;
}

// No temporary name fits beside a name this long: the target is written in place.
Attempt SaveInPlace(const zeitquell::ProtocolStore& lines, const QString& fileName)
{
    QFile file(fileName);
    Attempt attempt;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        attempt.writtenShort = !WriteProtocol(lines, file);
        attempt.saved = !attempt.writtenShort && file.flush() && file.error() == QFileDevice::NoError;
    }
    attempt.detail = file.errorString();
    return attempt;
}

}  // namespace

bool WriteProtocol(const zeitquell::ProtocolStore& lines, QIODevice& device)
{
    std::string chunk;
    chunk.reserve(kChunkBytes + kLongestLineReserve);
    std::size_t next = 0;
    while (next < lines.Size()) {
        chunk.clear();
        next = lines.AppendFileBytes(chunk, next, kChunkBytes);
        const qint64 size = static_cast<qint64>(chunk.size());
        // QSaveFile reports success after a short write on a full disk, so
        // every write is checked for its full size.
        if (device.write(chunk.data(), size) != size)
            return false;
    }
    return true;
}

ProtocolSave SaveProtocol(const zeitquell::ProtocolStore& lines, const QString& fileName)
{
    const QString refusal = WhyNotARegularFile(fileName);
    if (!refusal.isEmpty())
        return { false, refusal };

    const qsizetype nameBytes = QFile::encodeName(QFileInfo(fileName).fileName()).size();
    if (nameBytes > NAME_MAX)
        return { false, QStringLiteral("Der Dateiname ist länger als %1 Bytes.").arg(NAME_MAX) };
    const bool temporaryNameFits = nameBytes + kTemporarySuffixBytes <= NAME_MAX;
    const Attempt attempt
        = temporaryNameFits ? SaveThroughTemporaryFile(lines, fileName) : SaveInPlace(lines, fileName);
    if (attempt.saved)
        return { true, {} };
    return { false, FailureReason(fileName, attempt.writtenShort, attempt.detail) };
}

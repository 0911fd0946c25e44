#pragma once

#include "core/ProtocolEntry.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <vector>

// Start, a split, Stop, Reset and an auto-start, as the stopwatch writes
// them, and the bytes of their saved file.
inline const QList<QByteArray> kSession = { "--- Start ---", "00:00:03,27 (Zw.Z. 1)", "00:00:05,80 (Stop)",
    "--- Reset ---", "", "Autostart-Sequenz eingeleitet", "--- Start ---" };
// The same session as the stopwatch keeps it.
inline const std::vector<zeitquell::ProtocolEntry> kSessionEntries
    = { zeitquell::ProtocolEntry::Start(), zeitquell::ProtocolEntry::Split(327, 1), zeitquell::ProtocolEntry::Stop(580),
          zeitquell::ProtocolEntry::Reset(), zeitquell::ProtocolEntry::AutoStart(), zeitquell::ProtocolEntry::Start() };
inline const QByteArray kSessionBytes = "--- Start ---\r\n00:00:03,27 (Zw.Z. 1)\r\n00:00:05,80 (Stop)\r\n"
                                        "--- Reset ---\r\n\r\nAutostart-Sequenz eingeleitet\r\n--- Start ---\r\n";

// A file's bytes, or "<unreadable>".
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Whether the file now holds exactly these bytes.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

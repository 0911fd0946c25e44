#pragma once

#include "core/ProtocolEntry.h"
#include "core/ProtocolText.h"

#include <QMetaType>
#include <QString>
#include <QTest>

// Entries as test data, and a failed comparison of two shown as the
// protocol's lines.
Q_DECLARE_METATYPE(zeitquell::ProtocolEntry)

namespace zeitquell {

inline char* toString(const ProtocolEntry& entry)
{
    return QTest::toString(QString::fromStdString(LineOf(entry)));
}

}  // namespace zeitquell

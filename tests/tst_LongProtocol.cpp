// A protocol of a million lines: every line kept, shown and saved exactly.
// How fast and how small it stays is measured in bench/bench_protocol.
#include "Controls.h"
#include "MouseEvents.h"
#include "Saving.h"
#include "controls/TOutButton/TOutButton.h"
#include "core/FormatHundredths.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"

#include <QCryptographicHash>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kLines = 1'000'000;

// The stopwatch's own kinds of line, in turn, an empty one among them.
std::string LineNumber(int n)
{
    switch (n % 4) {
    case 0:
        return "--- Start ---";
    case 1:
        return zeitquell::FormatHundredths(static_cast<std::uint32_t>(n) * 7) + " (Zw.Z. " + std::to_string(n) + ")";
    case 2:
        return "";
    default:
        return zeitquell::FormatHundredths(static_cast<std::uint32_t>(n) * 13) + " (Stop)";
    }
}

}  // namespace

class TestLongProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void millionLinesAreKeptShownAndSavedExactly();
};

void TestLongProtocol::millionLinesAreKeptShownAndSavedExactly()
{
    TProtForm form;
    QCryptographicHash expected(QCryptographicHash::Sha256);
    qint64 expectedSize = 0;
    for (int n = 0; n < kLines; ++n) {
        const std::string line = LineNumber(n) + "\r\n";
        expected.addData(QByteArrayView(line.data(), qsizetype(line.size())));
        expectedSize += qint64(line.size());
        form.AppendLine(LineNumber(n));
    }
    QCOMPARE(form.Model().rowCount(), kLines);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Control<QListView>(form, "Protocol")->scrollToBottom();
    const QAbstractItemModel* model = Control<QListView>(form, "Protocol")->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("--- Start ---"));
    QCOMPARE(model->index(kLines - 1, 0).data().toString(), QString::fromStdString(LineNumber(kLines - 1)));
    QCOMPARE(model->index(kLines - 2, 0).data().toString(), QString());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.txt"));
    QVERIFY(SaveAndWait(form, path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.size(), expectedSize);
    QCryptographicHash actual(QCryptographicHash::Sha256);
    QVERIFY(actual.addData(&saved));
    QCOMPARE(actual.result().toHex(), expected.result().toHex());

    mouse::Click(Control<TOutButton>(form, "Delete"));
    QCOMPARE(form.Model().rowCount(), 0);
}

QTEST_MAIN(TestLongProtocol)
#include "tst_LongProtocol.moc"

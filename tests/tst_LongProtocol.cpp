// A protocol of a million entries: every line kept, shown and saved exactly.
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

// Must stay a multiple of 4, or the division in kLines loses a part: 250,000 rounds of four
// entries make five lines each, 1,250,000 in all. It also makes the last entry, number 999,999, a
// Stop, which the checks on the last rows rely on.
constexpr int kEntries = 1'000'000;
// A Reset makes two lines.
constexpr int kLines = kEntries / 4 * 5;

// The stopwatch's own kinds of entry, in turn, a Reset among them.
zeitquell::ProtocolEntry EntryNumber(int n)
{
    // The largest time is 999,999 * 13 = 12,999,987 hundredths, or 36:06:39,87, well within 32
    // bits.
    const auto time = static_cast<std::uint32_t>(n);
    switch (n % 4) {
    case 0:
        return zeitquell::ProtocolEntry::Start();
    case 1:
        return zeitquell::ProtocolEntry::Split(time * 7, std::uint64_t(n));
    case 2:
        return zeitquell::ProtocolEntry::Reset();
    default:
        return zeitquell::ProtocolEntry::Stop(time * 13);
    }
}

// Its lines as the file holds them, written out here by hand.
std::string LinesOfNumber(int n)
{
    const auto time = static_cast<std::uint32_t>(n);
    // The cases must stay in step with EntryNumber. Number 1 gives "00:00:00,07 (Zw.Z. 1)" and
    // number 3 gives "00:00:00,39 (Stop)".
    switch (n % 4) {
    case 0:
        return "--- Start ---\r\n";
    case 1:
        return zeitquell::FormatHundredths(time * 7) + " (Zw.Z. " + std::to_string(n) + ")\r\n";
    case 2:
        return "--- Reset ---\r\n\r\n";
    default:
        return zeitquell::FormatHundredths(time * 13) + " (Stop)\r\n";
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
    for (int n = 0; n < kEntries; ++n) {
        // Hash and size grow along with the entries, so the expected file is never held in memory
        // as a whole.
        const std::string lines = LinesOfNumber(n);
        expected.addData(QByteArrayView(lines.data(), qsizetype(lines.size())));
        expectedSize += qint64(lines.size());
        form.AppendEntry(EntryNumber(n));
    }
    QCOMPARE(form.Model().rowCount(), kLines);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Control<QListView>(form, "Protocol")->scrollToBottom();
    const QAbstractItemModel* model = Control<QListView>(form, "Protocol")->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("--- Start ---"));
    // The hand-written line ends in a line break, which a row does not have; trimmed() takes it
    // off.
    QCOMPARE(
        model->index(kLines - 1, 0).data().toString(), QString::fromStdString(LinesOfNumber(kEntries - 1)).trimmed());
    // Counted from the end, the Stop is preceded by the Reset's empty line and then by its text.
    QCOMPARE(model->index(kLines - 2, 0).data().toString(), QString());
    QCOMPARE(model->index(kLines - 3, 0).data().toString(), QStringLiteral("--- Reset ---"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.txt"));
    QVERIFY(SaveAndWait(form, path));
    // Opened without the Text flag, so the "\r\n" line ends reach the hash unchanged.
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.size(), expectedSize);
    QCryptographicHash actual(QCryptographicHash::Sha256);
    // Reads the file to its end in pieces and returns false if that fails, so a partial read
    // cannot pass for a hash.
    QVERIFY(actual.addData(&saved));
    QCOMPARE(actual.result().toHex(), expected.result().toHex());

    mouse::Click(Control<TOutButton>(form, "Delete"));
    QCOMPARE(form.Model().rowCount(), 0);
}

QTEST_MAIN(TestLongProtocol)
#include "tst_LongProtocol.moc"

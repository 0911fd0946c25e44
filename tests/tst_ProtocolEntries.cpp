// The protocol's entries and the copy a save writes while the stopwatch
// goes on: the copy holds what was there when it was taken, whatever the
// original does next, on another thread too, and costs the same at any
// length; a cleared protocol holds no memory. Runs of the lines as the
// window shows them, as the clipboard gets them.
#include "core/ClipboardText.h"
#include "core/ProtocolEntries.h"
#include "core/ProtocolText.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(std::vector<zeitquell::ProtocolLines>)

namespace {

constexpr std::size_t kBlock = zeitquell::ProtocolEntries::kEntriesPerBlock;

zeitquell::ProtocolEntry EntryNumber(std::size_t n)
{
    return zeitquell::ProtocolEntry::Split(std::uint32_t(n * 3), n);
}

// Every entry, checked against the numbering; the count of those right.
std::size_t Matching(const zeitquell::ProtocolEntries& entries)
{
    std::size_t right = 0;
    for (std::size_t n = 0; n < entries.Size(); ++n)
        right += entries[n] == EntryNumber(n) ? 1 : 0;
    return right;
}

}  // namespace

class TestProtocolEntries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyKeepsWhatWasThere_data();
    void copyKeepsWhatWasThere();
    void clearGivesTheBlocksBack();
    void aCopySharesAllButTheBlockAppendedTo_data();
    void aCopySharesAllButTheBlockAppendedTo();
    void linesOfRuns_data();
    void linesOfRuns();
};

void TestProtocolEntries::copyKeepsWhatWasThere_data()
{
    QTest::addColumn<qulonglong>("entries");

    QTest::addRow("none") << qulonglong(0);
    QTest::addRow("one") << qulonglong(1);
    QTest::addRow("a block but one") << qulonglong(kBlock - 1);
    QTest::addRow("a block") << qulonglong(kBlock);
    QTest::addRow("a block and one") << qulonglong(kBlock + 1);
    QTest::addRow("three blocks and some") << qulonglong(3 * kBlock + 7);
}

void TestProtocolEntries::copyKeepsWhatWasThere()
{
    QFETCH(qulonglong, entries);

    zeitquell::ProtocolEntries original;
    for (std::size_t n = 0; n < entries; ++n)
        original.Append(EntryNumber(n));
    const zeitquell::ProtocolEntries copy = original;

    // Read on a thread of its own, as a save does, while the original fills
    // the block it was taken in and more, then is cleared and begins again.
    std::size_t readMeanwhile = 0;
    std::thread save([&copy, &readMeanwhile]() { readMeanwhile = Matching(copy); });
    for (std::size_t n = entries; n < entries + 2 * kBlock + 3; ++n)
        original.Append(EntryNumber(n));
    QCOMPARE(original.Size(), entries + 2 * kBlock + 3);
    QCOMPARE(Matching(original), original.Size());
    original.Clear();
    original.Append(zeitquell::ProtocolEntry::Start());
    save.join();

    QCOMPARE(readMeanwhile, entries);
    QCOMPARE(copy.Size(), entries);
    QCOMPARE(Matching(copy), entries);
    QCOMPARE(original.Size(), std::size_t(1));
    QVERIFY(original[0] == zeitquell::ProtocolEntry::Start());

    // Appended to, a copy leaves the original as it was.
    zeitquell::ProtocolEntries second = copy;
    second.Append(zeitquell::ProtocolEntry::Reset());
    QCOMPARE(Matching(copy), entries);
    QCOMPARE(copy.Size(), entries);
    QVERIFY(second[entries] == zeitquell::ProtocolEntry::Reset());
}

void TestProtocolEntries::clearGivesTheBlocksBack()
{
    zeitquell::ProtocolEntries entries;
    for (std::size_t n = 0; n < 5 * kBlock; ++n)
        entries.Append(EntryNumber(n));
    QCOMPARE(entries.MemoryBytes(), 5 * kBlock * sizeof(zeitquell::ProtocolEntry));
    entries.Clear();
    QVERIFY(entries.Empty());
    QCOMPARE(entries.MemoryBytes(), std::size_t(0));
}

void TestProtocolEntries::aCopySharesAllButTheBlockAppendedTo_data()
{
    QTest::addColumn<qulonglong>("entries");
    QTest::addRow("a thousand") << qulonglong(1'000);
    QTest::addRow("a million") << qulonglong(1'000'000);
}

void TestProtocolEntries::aCopySharesAllButTheBlockAppendedTo()
{
    // A save's copy of the protocol, and the split that comes in while it
    // is written: the entries copied for it are those of the one block the
    // split goes into, however long the protocol.
    QFETCH(qulonglong, entries);
    zeitquell::ProtocolEntries original;
    for (std::size_t n = 0; n < entries; ++n)
        original.Append(EntryNumber(n));
    const zeitquell::ProtocolEntries copy = original;
    original.Append(EntryNumber(entries));

    std::size_t copied = 0;
    for (std::size_t n = 0; n < entries; ++n)
        copied += &copy[n] == &original[n] ? 0 : 1;
    QCOMPARE(copied, std::size_t(entries % kBlock));
    QCOMPARE(Matching(original), std::size_t(entries + 1));
}

void TestProtocolEntries::linesOfRuns_data()
{
    // The lines: 0 "--- Start ---", 1 "00:00:03,27 (Zw.Z. 1)", 2 "--- Reset ---",
    // 3 "" (the Reset's second line), 4 "Autostart-Sequenz eingeleitet".
    using Runs = std::vector<zeitquell::ProtocolLines>;
    QTest::addColumn<Runs>("runs");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("one line") << Runs { { 1, 0, 1 } } << QByteArray("00:00:03,27 (Zw.Z. 1)");
    QTest::addRow("all") << Runs { { 0, 0,
        5 } } << QByteArray("--- Start ---\n00:00:03,27 (Zw.Z. 1)\n--- Reset ---\n\nAutostart-Sequenz eingeleitet");
    QTest::addRow("from the Reset's empty line on")
        << Runs { { 2, 1, 2 } } << QByteArray("\nAutostart-Sequenz eingeleitet");
    QTest::addRow("two runs") << Runs { { 0, 0, 1 }, { 3, 0, 1 } }
                              << QByteArray("--- Start ---\nAutostart-Sequenz eingeleitet");
    QTest::addRow("a run past the end stops there")
        << Runs { { 3, 0, 40 } } << QByteArray("Autostart-Sequenz eingeleitet");
    QTest::addRow("none") << Runs {} << QByteArray();
}

void TestProtocolEntries::linesOfRuns()
{
    QFETCH(std::vector<zeitquell::ProtocolLines>, runs);
    QFETCH(QByteArray, text);
    zeitquell::ProtocolEntries entries;
    for (const zeitquell::ProtocolEntry& entry :
        { zeitquell::ProtocolEntry::Start(), zeitquell::ProtocolEntry::Split(327, 1), zeitquell::ProtocolEntry::Reset(),
            zeitquell::ProtocolEntry::AutoStart() })
        entries.Append(entry);
    const std::size_t size = zeitquell::LinesTextSize(entries, runs);
    QCOMPARE(size, std::size_t(text.size()));
    QByteArray written(qsizetype(size), '?');
    QVERIFY(zeitquell::WriteLinesText(written.data(), entries, runs));
    QCOMPARE(written, text);
    // Cancelled, it says so and makes nothing.
    std::atomic<bool> cancelled { true };
    QVERIFY(!zeitquell::WriteLinesText(written.data(), entries, runs, &cancelled));
}

QTEST_APPLESS_MAIN(TestProtocolEntries)
#include "tst_ProtocolEntries.moc"

// The protocol's lines and the copy a save writes while the stopwatch goes
// on: the copy holds what was there when it was taken, whatever the original
// does next, on another thread too.
#include "core/ProtocolStore.h"

#include <QTest>

#include <string>
#include <thread>

namespace {

constexpr std::size_t kBlock = zeitquell::ProtocolStore::kLinesPerBlock;

// Lines of differing lengths, an empty one among them.
std::string LineNumber(std::size_t n)
{
    return n % 5 == 4 ? std::string() : "00:00:03," + std::to_string(n % 100) + " (Zw.Z. " + std::to_string(n) + ")";
}

std::string FileOf(std::size_t lines)
{
    std::string file;
    for (std::size_t n = 0; n < lines; ++n)
        file += LineNumber(n) + "\r\n";
    return file;
}

// What a save writes, in pieces of about a thousand bytes.
std::string Written(const zeitquell::ProtocolStore& store)
{
    std::string out;
    for (std::size_t next = 0; next < store.Size();)
        next = store.AppendFileBytes(out, next, out.size() + 1000);
    return out;
}

}  // namespace

class TestProtocolStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyKeepsWhatWasThere_data();
    void copyKeepsWhatWasThere();
};

void TestProtocolStore::copyKeepsWhatWasThere_data()
{
    QTest::addColumn<qulonglong>("lines");

    QTest::addRow("none") << qulonglong(0);
    QTest::addRow("one") << qulonglong(1);
    QTest::addRow("a block but one") << qulonglong(kBlock - 1);
    QTest::addRow("a block") << qulonglong(kBlock);
    QTest::addRow("a block and one") << qulonglong(kBlock + 1);
    QTest::addRow("three blocks and some") << qulonglong(3 * kBlock + 7);
}

void TestProtocolStore::copyKeepsWhatWasThere()
{
    QFETCH(qulonglong, lines);
    const std::string expected = FileOf(lines);

    zeitquell::ProtocolStore original;
    for (std::size_t n = 0; n < lines; ++n)
        original.Append(LineNumber(n));
    const zeitquell::ProtocolStore copy = original;

    // Read on a thread of its own, as a save does, while the original fills
    // the block it was taken in and more, then is cleared and begins again.
    std::string readMeanwhile;
    std::thread save([&copy, &readMeanwhile]() { readMeanwhile = Written(copy); });
    for (std::size_t n = lines; n < lines + 2 * kBlock + 3; ++n)
        original.Append(LineNumber(n));
    QCOMPARE(original.Size(), lines + 2 * kBlock + 3);
    QCOMPARE(original.Line(original.Size() - 1), LineNumber(lines + 2 * kBlock + 2));
    original.Clear();
    original.Append("--- Start ---");
    save.join();

    QCOMPARE(readMeanwhile.size(), expected.size());
    QVERIFY(readMeanwhile == expected);
    QCOMPARE(copy.Size(), lines);
    QCOMPARE(copy.FileBytes(), expected.size());
    QVERIFY(Written(copy) == expected);
    QCOMPARE(original.Size(), std::size_t(1));
    QCOMPARE(original.FileBytes(), std::size_t(15));
    QCOMPARE(original.Line(0), std::string_view("--- Start ---"));
}

QTEST_APPLESS_MAIN(TestProtocolStore)
#include "tst_ProtocolStore.moc"

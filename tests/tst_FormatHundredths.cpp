/*
 * Checks the text that FormatHundredths makes of a count of hundredths, row by row from a table.
 * The rows sit mostly on the edges where one field carries into the next.
 */
#include "core/FormatHundredths.h"

#include <QTest>

#include <cstdint>
#include <limits>

class TestFormatHundredths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_data();
    void formats();
};

void TestFormatHundredths::formats_data()
{
    QTest::addColumn<quint32>("hundredths");
    QTest::addColumn<QByteArray>("text");

    QTest::addRow("zero") << 0u << QByteArray("00:00:00,00");
    QTest::addRow("one digit centis") << 5u << QByteArray("00:00:00,05");
    QTest::addRow("last centi") << 99u << QByteArray("00:00:00,99");
    QTest::addRow("one second") << 100u << QByteArray("00:00:01,00");
    QTest::addRow("one minute") << 6000u << QByteArray("00:01:00,00");
    // The sum is 4,529,678: 360,000 hundredths to the hour, 6,000 to the minute and 100 to the
    // second.
    QTest::addRow("mixed fields") << 12u * 360000 + 34u * 6000 + 56u * 100 + 78 << QByteArray("12:34:56,78");
    QTest::addRow("just under an hour") << 360000u - 1 << QByteArray("00:59:59,99");
    QTest::addRow("one hour") << 360000u << QByteArray("01:00:00,00");
    QTest::addRow("just under ten hours") << 10u * 360000 - 1 << QByteArray("09:59:59,99");
    QTest::addRow("ten hours") << 10u * 360000 << QByteArray("10:00:00,00");
    QTest::addRow("past a day, no wrap at 24") << 25u * 360000 << QByteArray("25:00:00,00");
    // Two digits are the least the hours get, not the most: the field grows instead of being cut.
    QTest::addRow("hours past 99") << 100u * 360000 << QByteArray("100:00:00,00");
    // 4,294,967,295 holds 11,930 full hours; the 167,295 left over are 27 minutes and 52,95
    // seconds.
    QTest::addRow("largest input") << std::numeric_limits<std::uint32_t>::max() << QByteArray("11930:27:52,95");
}

void TestFormatHundredths::formats()
{
    QFETCH(quint32, hundredths);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(zeitquell::FormatHundredths(hundredths)), text);
}

QTEST_GUILESS_MAIN(TestFormatHundredths)
#include "tst_FormatHundredths.moc"

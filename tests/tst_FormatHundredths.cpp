#include "core/FormatHundredths.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

class TestFormatHundredths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_data();
    void formats();
    void timeTextsParseBack();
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
    QTest::addRow("mixed fields") << 12u * 360000 + 34u * 6000 + 56u * 100 + 78 << QByteArray("12:34:56,78");
    QTest::addRow("just under an hour") << 360000u - 1 << QByteArray("00:59:59,99");
    QTest::addRow("one hour") << 360000u << QByteArray("01:00:00,00");
    QTest::addRow("just under ten hours") << 10u * 360000 - 1 << QByteArray("09:59:59,99");
    QTest::addRow("ten hours") << 10u * 360000 << QByteArray("10:00:00,00");
    QTest::addRow("past a day, no wrap at 24") << 25u * 360000 << QByteArray("25:00:00,00");
    QTest::addRow("hours past 99") << 100u * 360000 << QByteArray("100:00:00,00");
    QTest::addRow("largest input") << std::numeric_limits<std::uint32_t>::max() << QByteArray("11930:27:52,95");
}

void TestFormatHundredths::formats()
{
    QFETCH(quint32, hundredths);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(zeitquell::FormatHundredths(hundredths)), text);
}

void TestFormatHundredths::timeTextsParseBack()
{
    for (const std::uint32_t hundredths : { 0u, 99u, 6000u, 359'999u, 36'000'000u, 0xFFFFFFFFu })
        QCOMPARE(zeitquell::ParseTimeText(zeitquell::FormatHundredths(hundredths)), std::optional(hundredths));
    for (const char* text : { "", "0:00:00,00", "00:00:00.00", "00:60:00,00", "00:00:60,00", "00:00:00,0",
             "-1:00:00,00", "11930:27:52,96", "99999:00:00,00", "00:+1:00,00" })
        QVERIFY2(!zeitquell::ParseTimeText(text), text);
}

QTEST_GUILESS_MAIN(TestFormatHundredths)
#include "tst_FormatHundredths.moc"

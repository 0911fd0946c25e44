// The words a screen reader is given for times and protocol lines.
#include "core/FormatHundredths.h"
#include "core/SpokenTime.h"

#include <QTest>

#include <cstdint>

// Table columns and QFETCH carry values through Qt's meta-type system, so the entry type is
// declared to it here, at global scope and ahead of its first use as a column.
Q_DECLARE_METATYPE(zeitquell::ProtocolEntry)

class TestSpokenTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timesInWords_data();
    void timesInWords();
    void timesBriefly_data();
    void timesBriefly();
    void protocolLines_data();
    void protocolLines();
    void countdown();
};

void TestSpokenTime::timesInWords_data()
{
    QTest::addColumn<quint32>("hundredths");
    QTest::addColumn<QString>("spoken");

    // clang-format off
    QTest::addRow("zero") << 0u << "0 Sekunden";
    // The zero is kept because "0 Sekunden 5" could be heard as half a second.
    QTest::addRow("hundredths below ten keep their zero") << 5u << "0 Sekunden 05";
    QTest::addRow("one second") << 100u << "1 Sekunde";
    QTest::addRow("seconds and hundredths") << 213u << "2 Sekunden 13";
    QTest::addRow("a minute") << 6000u << "1 Minute 0 Sekunden";
    QTest::addRow("minutes, seconds, hundredths") << 6540u << "1 Minute 5 Sekunden 40";
    // 720300 is 2 * 360000 + 300. The minutes are nought but still said, since hours come before
    // them, while hundredths of nought are dropped.
    QTest::addRow("hours keep the minutes between") << 720300u << "2 Stunden 0 Minuten 3 Sekunden";
    QTest::addRow("one hour") << 360000u << "1 Stunde 0 Minuten 0 Sekunden";
    // 4294967295 hundredths: 11930 hours take 4294800000, 27 minutes 162000 of the remaining
    // 167295, and the last 5295 are 52 seconds 95.
    QTest::addRow("the largest") << 0xFFFFFFFFu << "11930 Stunden 27 Minuten 52 Sekunden 95";
    // clang-format on
}

void TestSpokenTime::timesInWords()
{
    QFETCH(quint32, hundredths);
    QTEST(QString::fromStdString(zeitquell::SpokenHundredths(hundredths)), "spoken");
}

void TestSpokenTime::timesBriefly_data()
{
    QTest::addColumn<quint32>("hundredths");
    QTest::addColumn<QString>("spoken");

    // clang-format off
    QTest::addRow("zero") << 0u << "0 0 0";
    // The brief form says the hundredths digit by digit, and says them even when both are nought:
    // 205 is 2 seconds, then 0, then 5.
    QTest::addRow("hundredths below ten keep their zero") << 205u << "2 0 5";
    QTest::addRow("seconds and hundredths") << 213u << "2 1 3";
    // Only the word for seconds goes: 6540 is one minute, 5 seconds and 40 hundredths.
    QTest::addRow("minutes keep their name") << 6540u << "1 Minute 5 4 0";
    QTest::addRow("hours keep the minutes between") << 720300u << "2 Stunden 0 Minuten 3 0 0";
    QTest::addRow("the largest") << 0xFFFFFFFFu << "11930 Stunden 27 Minuten 52 9 5";
    // clang-format on
}

void TestSpokenTime::timesBriefly()
{
    QFETCH(quint32, hundredths);
    QTEST(QString::fromStdString(zeitquell::BrieflySpokenHundredths(hundredths)), "spoken");
}

void TestSpokenTime::protocolLines_data()
{
    using Entry = zeitquell::ProtocolEntry;
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("spoken");

    // clang-format off
    QTest::addRow("split") << Entry::Split(327, 1) << 0 << "Zwischenzeit 1: 3 Sekunden 27";
    // 360005 is one hour and 5 hundredths; the number 70000 would come out as 4464 if it were cut
    // to 16 bits.
    QTest::addRow("split past 16 bits") << Entry::Split(360005, 70000) << 0 << "Zwischenzeit 70000: 1 Stunde 0 Minuten 0 Sekunden 05";
    QTest::addRow("stop") << Entry::Stop(580) << 0 << "Stopp: 5 Sekunden 80";
    QTest::addRow("stop past 99 hours") << Entry::Stop(36000000) << 0 << "Stopp: 100 Stunden 0 Minuten 0 Sekunden";
    QTest::addRow("start") << Entry::Start() << 0 << "--- Start ---";
    QTest::addRow("reset") << Entry::Reset() << 0 << "--- Reset ---";
    // A Reset entry stands for two lines, picked by the part: 0 is the marker, 1 the blank line,
    // which gets a word so that it is not silence.
    QTest::addRow("the empty line after a Reset") << Entry::Reset() << 1 << "Leerzeile";
    QTest::addRow("auto-start") << Entry::AutoStart() << 0 << "Autostart-Sequenz eingeleitet";
    // clang-format on
}

void TestSpokenTime::protocolLines()
{
    QFETCH(zeitquell::ProtocolEntry, entry);
    QFETCH(int, part);
    QTEST(QString::fromStdString(zeitquell::SpokenProtocolLine(entry, std::size_t(part))), "spoken");
}

void TestSpokenTime::countdown()
{
    QCOMPARE(QString::fromStdString(zeitquell::SpokenCountdown(5)), QStringLiteral("Start in 5 Sekunden"));
    // The last second takes the singular.
    QCOMPARE(QString::fromStdString(zeitquell::SpokenCountdown(1)), QStringLiteral("Start in 1 Sekunde"));
}

QTEST_GUILESS_MAIN(TestSpokenTime)
#include "tst_SpokenTime.moc"

// The manual pages, English and German, name every file type the save
// dialog offers, so a new type cannot be added without them.
#include "core/ProtocolFileTypes.h"

#include <QFile>
#include <QTest>

class TestManualPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameEveryFileType_data();
    void nameEveryFileType();
};

void TestManualPages::nameEveryFileType_data()
{
    QTest::addColumn<QString>("page");
    QTest::addRow("English") << QStringLiteral(ZEITQUELL_SOURCE_DIR "/resources/zeitquell.1");
    QTest::addRow("German") << QStringLiteral(ZEITQUELL_SOURCE_DIR "/resources/zeitquell.de.1");
}

void TestManualPages::nameEveryFileType()
{
    QFETCH(QString, page);
    QFile file(page);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
    const QByteArray text = file.readAll();
    for (const zeitquell::ProtocolFileType& type : zeitquell::ProtocolFileTypes()) {
        const QByteArray pattern = "(*." + QByteArray(type.suffix.data(), qsizetype(type.suffix.size())) + ")";
        QVERIFY2(text.contains(pattern), pattern.constData());
    }
}

QTEST_APPLESS_MAIN(TestManualPages)

#include "tst_ManualPages.moc"

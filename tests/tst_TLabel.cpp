/*
 * Draws the same text with a QLabel and a TLabel and compares the two images pixel by pixel, then
 * asks Qt's accessibility interface what it tells of the label. Drawn() gives both the same
 * colour, font and background, so that a difference can only come from the labels themselves. The
 * accessible interfaces are installed once, before the first test.
 */
#include "controls/Accessibility/AccessibleInterfaces.h"
#include "controls/Look.h"
#include "controls/TLabel/TLabel.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

// The label draws and sizes its text as Qt's QLabel draws plain text, and a
// screen reader reads it as static text.
class TestTLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drawnAsQtDrawsALabel_data();
    void drawnAsQtDrawsALabel();
    void readAsStaticText();
};

namespace {

// Leaves its palette and font on the label, and adjustSize() in the test relies on this: the
// fitted size is that of the font set here.
template <typename Label>
QImage Drawn(Label& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, zeitquell::look::kYellow);
    label.setPalette(palette);
    label.setFont(zeitquell::look::SansFont(11, true));
    QImage image(200, 100, QImage::Format_RGB32);
    // Gives the pixels the label leaves unpainted a known value, dark enough for the yellow to
    // differ.
    image.fill(Qt::darkBlue);
    label.render(&image);
    return image;
}

}  // namespace

void TestTLabel::initTestCase()
{
    InstallAccessibility();
}

void TestTLabel::drawnAsQtDrawsALabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapped");
    QTest::addRow("one line, fitted to its text") << QStringLiteral("Performance Counter:") << false;
    QTest::addRow("digits, fitted") << QStringLiteral("Aktuelle Position: 5000000000123") << false;
    QTest::addRow("lines wrapped in a fixed box")
        << QStringLiteral("Zeitquell 1:100\nby Merlaut\nTimer:\nPerformance Counter") << true;
}

void TestTLabel::drawnAsQtDrawsALabel()
{
    QFETCH(QString, text);
    QFETCH(bool, wrapped);
    QLabel qtLabel(text);
    TLabel label(text);
    if (wrapped) {
        qtLabel.setWordWrap(true);
        qtLabel.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // With the box fixed to one size, both must break their lines at the same places. The
        // fitted size is compared for the unwrapped texts only.
        qtLabel.setFixedSize(166, 81);
        label.SetWordWrap(true);
        label.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
        label.setFixedSize(166, 81);
    }
    const QImage expected = Drawn(qtLabel);
    const QImage drawn = Drawn(label);
    if (!wrapped) {
        qtLabel.adjustSize();
        label.adjustSize();
        QCOMPARE(label.size(), qtLabel.size());
    }
    QCOMPARE(Drawn(label), Drawn(qtLabel));
    QCOMPARE(drawn, expected);
    // Something was drawn: the text, in the label's colour.
    bool yellow = false;
    // Two empty images would be equal as well. One pixel of the pure colour is enough; the
    // smoothed edges of the letters are blends.
    for (int y = 0; y < drawn.height() && !yellow; ++y) {
        for (int x = 0; x < drawn.width() && !yellow; ++x)
            yellow = drawn.pixel(x, y) == zeitquell::look::kYellow.rgb();
    }
    QVERIFY(yellow);
}

void TestTLabel::readAsStaticText()
{
    QWidget window;
    auto* label = new TLabel(QStringLiteral("Frquenz: 1000000000"), &window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Frquenz: 1000000000"));
    label->SetText(QStringLiteral("Frquenz: 5"));
    // The interface was fetched before the change and must still answer with the present text.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Frquenz: 5"));
    // Words of its own stand for the text.
    label->setAccessibleName(QStringLiteral("Aktuelle Position: läuft"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Aktuelle Position: läuft"));
}

QTEST_MAIN(TestTLabel)
#include "tst_TLabel.moc"

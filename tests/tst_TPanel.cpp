/*
 * Checks that TPanel, on a change of text, repaints just the span of changed characters, and that
 * such partial repaints leave the right pixels. init() shows a panel with eleven characters in a
 * fixed font and only then starts to log its paint events. The tests change the text, let the
 * event loop paint, and compare the logged rectangles or the screen with what is expected.
 */
#include "controls/Look.h"
#include "controls/TPanel/TPanel.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

namespace {

// Records the rectangles the panel is asked to repaint.
class PaintLog final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent*>(event)->rect();
        // False passes the event on to the panel; true would swallow the paint and leave the old
        // pixels standing.
        return false;
    }
    QList<QRect> rects;
};

}  // namespace

class TestTPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void repaintsOnlyChangedCharacters_data();
    void repaintsOnlyChangedCharacters();
    void partialRepaintsLeaveTheSamePixelsAsAFullPaint();
    void proportionalFontStillCentres();

private:
    // What the window shows, as built up by partial repaints. Rendered() makes the panel paint
    // itself afresh in full, so a difference between the two is a pixel that a partial repaint got
    // wrong. Both are brought to one format because QImages of different formats compare unequal.
    QImage OnScreen() const
    {
        return panel_->screen()->grabWindow(panel_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage Rendered() const { return panel_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TPanel* panel_ = nullptr;
    PaintLog log_;
};

void TestTPanel::init()
{
    panel_ = new TPanel;
    panel_->resize(405, 80);
    panel_->setFont(zeitquell::look::FixedFont(40, true));
    panel_->SetText(QStringLiteral("00:00:00,00"));
    panel_->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel_));
    panel_->installEventFilter(&log_);
    // log_ outlives the panel and is shared by the tests, so earlier paints must go.
    log_.rects.clear();
}

void TestTPanel::cleanup()
{
    delete panel_;
}

void TestTPanel::repaintsOnlyChangedCharacters_data()
{
    QTest::addColumn<QString>("text");
    // Cells from the first changed character to the last: 00:00:10,99 differs at positions 6, 9
    // and 10, which makes 10 - 6 + 1 = 5.
    QTest::addColumn<int>("cells");

    QTest::addRow("last hundredth") << QStringLiteral("00:00:00,01") << 1;
    QTest::addRow("both hundredths") << QStringLiteral("00:00:00,11") << 2;
    QTest::addRow("a second rolls over") << QStringLiteral("00:00:01,00") << 1;
    QTest::addRow("from seconds to hundredths") << QStringLiteral("00:00:10,99") << 5;
    QTest::addRow("same text") << QStringLiteral("00:00:00,00") << 0;
}

void TestTPanel::repaintsOnlyChangedCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, cells);
    const int advance = QFontMetrics(panel_->font()).horizontalAdvance(QLatin1Char('0'));

    panel_->SetText(text);
    QCoreApplication::processEvents();
    QCOMPARE(panel_->Text(), text);
    if (cells == 0) {
        QVERIFY(log_.rects.isEmpty());
        return;
    }
    QCOMPARE(log_.rects.size(), 1);
    QCOMPARE(log_.rects.first().width(), cells * advance);
}

void TestTPanel::partialRepaintsLeaveTheSamePixelsAsAFullPaint()
{
    // A run of refreshes as the display shows them, then one text of another length.
    for (const char* text : { "00:00:00,01", "00:00:00,02", "00:00:00,19", "00:00:09,99", "00:00:10,00", "00:59:59,99",
             "01:00:00,00", "100:00:00,00" }) {
        panel_->SetText(QString::fromLatin1(text));
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(), Rendered());
    }
}

void TestTPanel::proportionalFontStillCentres()
{
    panel_->setFont(zeitquell::look::SansFont(21));
    panel_->SetText(QStringLiteral("1: 00:00:01,00"));
    QCoreApplication::processEvents();
    QCOMPARE(OnScreen(), Rendered());
    // The text's ink sits in the middle of the panel.
    const QImage image = Rendered();
    const QRgb face = panel_->palette().color(QPalette::Button).rgb();
    // With no ink found, left stays above right and the check below fails.
    int left = image.width();
    int right = 0;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != face) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(left < right);
    // At a width of 405 the ink's middle must lie within 199 to 205.
    QVERIFY2(std::abs((left + right) / 2 - image.width() / 2) <= 3,
        qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
}

QTEST_MAIN(TestTPanel)
#include "tst_TPanel.moc"

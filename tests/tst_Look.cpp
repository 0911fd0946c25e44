#include "controls/Look.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

const QColor kUpper(Qt::red);
const QColor kLower(Qt::blue);

// How many pixels of colour lie in a row from start, stepping by step.
int RunOf(const QImage& image, QPoint start, QPoint step, const QColor& colour)
{
    int run = 0;
    for (QPoint at = start; image.rect().contains(at) && image.pixelColor(at) == colour; at += step)
        ++run;
    return run;
}

}  // namespace

class TestLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void edgesAreEvenAtEveryScale_data();
    void edgesAreEvenAtEveryScale();
};

void TestLook::edgesAreEvenAtEveryScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRect>("rect");
    // Where the main window's time display, its split display and a button
    // lie, at the scales desktops offer.
    for (const qreal scale : { 1.0, 1.25, 1.5, 1.75, 2.0 })
        for (const QRect& rect : { QRect(11, 11, 405, 80), QRect(80, 101, 266, 35), QRect(90, 164, 246, 26) })
            QTest::addRow("%.2f at %d,%d", scale, rect.x(), rect.y()) << scale << rect;
}

void TestLook::edgesAreEvenAtEveryScale()
{
    QFETCH(qreal, scale);
    QFETCH(QRect, rect);
    QImage image(QSize(440, 200) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    // As a window paints a child: moved to where the child lies.
    painter.translate(rect.topLeft());
    const int edge = zeitquell::look::EdgeWidth(painter);
    QCOMPARE(edge, std::max(1, qRound(scale)));
    zeitquell::look::DrawEdges(painter, QRect(QPoint(0, 0), rect.size()), kUpper, kLower);
    zeitquell::look::DrawGroove(painter, QRect(10, 10, 100, 2), kUpper, kLower);
    painter.end();

    // Each side across its middle, from outside in.
    const QPoint middle = QRectF(QRectF(rect).topLeft() * scale, QSizeF(rect.size()) * scale).center().toPoint();
    const int left = int(rect.left() * scale) - 2;
    const int top = int(rect.top() * scale) - 2;
    const int right = int((rect.right() + 1) * scale) + 2;
    const int bottom = int((rect.bottom() + 1) * scale) + 2;
    const auto skipWhite = [&image](QPoint at, QPoint step) {
        while (image.pixelColor(at) == Qt::white)
            at += step;
        return at;
    };
    QCOMPARE(RunOf(image, skipWhite({ left, middle.y() }, { 1, 0 }), { 1, 0 }, kUpper), edge);
    QCOMPARE(RunOf(image, skipWhite({ middle.x(), top }, { 0, 1 }), { 0, 1 }, kUpper), edge);
    QCOMPARE(RunOf(image, skipWhite({ right, middle.y() }, { -1, 0 }), { -1, 0 }, kLower), edge);
    QCOMPARE(RunOf(image, skipWhite({ middle.x(), bottom }, { 0, -1 }), { 0, -1 }, kLower), edge);

    // The groove: an upper line over a lower one, each as high as an edge.
    const QPoint groove = skipWhite({ int((rect.left() + 60) * scale), int((rect.top() + 8) * scale) }, { 0, 1 });
    QCOMPARE(RunOf(image, groove, { 0, 1 }, kUpper), edge);
    QCOMPARE(RunOf(image, groove + QPoint(0, edge), { 0, 1 }, kLower), edge);
}

QTEST_MAIN(TestLook)
#include "tst_Look.moc"

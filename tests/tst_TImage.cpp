#include "controls/TImage/TImage.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// A stretched picture is painted on the painting thread alone, and painted
// in bands it is the same picture, pixel for pixel.
class TestTImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stretchedPictureStartsNoThread_data();
    void stretchedPictureStartsNoThread();
    void stretchedPictureIsTheWholeScaledPicture_data();
    void stretchedPictureIsTheWholeScaledPicture();

private:
    QImage Painted(qreal ratio);

    QTemporaryDir dir_;
    QString path_;
};

namespace {

// A window's size, of several hundred rows at every density.
const QSize kWidgetSize(426, 360);

int ThreadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void AddDensityRows()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addRow("1") << 1.0;
    QTest::addRow("1.5") << 1.5;
    QTest::addRow("2") << 2.0;
    QTest::addRow("3") << 3.0;
}

}  // namespace

void TestTImage::initTestCase()
{
    QVERIFY(dir_.isValid());
    // A small texture of many colours, so that every row of the stretched
    // picture differs from its neighbours.
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    }
    path_ = dir_.filePath(QStringLiteral("texture.png"));
    QVERIFY(picture.save(path_));
}

QImage TestTImage::Painted(qreal ratio)
{
    TImage image(path_);
    image.resize(kWidgetSize);
    QImage target(kWidgetSize * ratio, QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    image.render(&target);
    return target;
}

void TestTImage::stretchedPictureStartsNoThread_data()
{
    AddDensityRows();
}

void TestTImage::stretchedPictureStartsNoThread()
{
    QFETCH(qreal, ratio);
    const int before = ThreadsOfThisProcess();
    Painted(ratio);
    QCOMPARE(ThreadsOfThisProcess(), before);
}

void TestTImage::stretchedPictureIsTheWholeScaledPicture_data()
{
    AddDensityRows();
}

void TestTImage::stretchedPictureIsTheWholeScaledPicture()
{
    QFETCH(qreal, ratio);
    QImage source(path_);
    QImage whole(kWidgetSize * ratio, QImage::Format_RGB32);
    whole.setDevicePixelRatio(ratio);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kWidgetSize)), source);
    }
    QCOMPARE(Painted(ratio), whole);
}

QTEST_MAIN(TestTImage)
#include "tst_TImage.moc"

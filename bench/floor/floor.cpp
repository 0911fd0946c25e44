// The floor the program is measured against: the least a Qt Widgets
// stopwatch must pay. One window of the program's size with one line of
// monospaced text; a left click starts repainting one two-character cell
// every 10 ms, as a running watch repaints its hundredths.
//
// It talks to the X server as the program does (no shared memory for the
// pixels). With --with-child the window also holds one empty child widget, as any
// window made of buttons and displays does: that shows what Qt itself adds
// to the start-up of such a window.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class FloorWindow final : public QWidget {
public:
    explicit FloorWindow(bool withChild)
    {
        setWindowTitle(QStringLiteral("Zeitquell Floor"));
        setFixedSize(427, 363);
        if (withChild)
            (new QWidget(this))->setGeometry(0, 0, 1, 1);
        font_.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
        font_.setStyleHint(QFont::Monospace);
        font_.setPixelSize(40);
        font_.setBold(true);
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this]() {
            hundredths_ = (hundredths_ + 1) % 100;
            repaint(CellRect());
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::lightGray);
        painter.setFont(font_);
        painter.drawText(TextOrigin(), QStringLiteral("00:00:00,%1").arg(hundredths_, 2, 10, QLatin1Char('0')));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            timer_.start();
    }

private:
    QPoint TextOrigin() const
    {
        const QFontMetrics metrics(font_);
        return { (width() - metrics.horizontalAdvance(QStringLiteral("00:00:00,00"))) / 2, 51 + metrics.ascent() / 2 };
    }

    QRect CellRect() const
    {
        const QFontMetrics metrics(font_);
        const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
        const QPoint origin = TextOrigin();
        return { origin.x() + 9 * advance, origin.y() - metrics.ascent(), 2 * advance, metrics.height() };
    }

    QFont font_;
    QTimer timer_;
    int hundredths_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // As the program talks to the X server (its PrepareDisplayConnection):
    // the few changed pixels down the socket, not through shared memory, so
    // that the two are measured alike.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    FloorWindow window(QCoreApplication::arguments().contains(QStringLiteral("--with-child")));
    window.show();
    return QApplication::exec();
}

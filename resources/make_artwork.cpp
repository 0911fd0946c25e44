// Draws the program's artwork: the water texture, the info picture and the
// seven-segment icon in every size. Run it after changing a drawing and commit
// what it writes:
//   cmake --build build/test --target zeitquell_draw_artwork
//   QT_QPA_PLATFORM=offscreen build/test/resources/zeitquell_draw_artwork resources
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The icon on a grid of 32 x 32 units: a black display on white with four
// red seven-segment digits reading 1:100. Every size is drawn from these
// rectangles, so each one is sharp.
struct Box {
    int x, y, w, h;
    QColor color;
};

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kLit(255, 0, 0);

std::vector<Box> IconBoxes()
{
    std::vector<Box> boxes;
    boxes.push_back({ 0, 0, 32, 32, kWhite });
    boxes.push_back({ 1, 7, 30, 18, kBlack });

    // Segments a to g of a digit 5 units wide and 11 high at (x, y).
    struct Segment {
        int dx, dy, w, h;
    };
    const Segment segments[7] = { { 1, 0, 3, 1 }, { 4, 1, 1, 4 }, { 4, 6, 1, 4 }, { 1, 10, 3, 1 }, { 0, 6, 1, 4 },
        { 0, 1, 1, 4 }, { 1, 5, 3, 1 } };
    // Which of a..g each digit lights.
    const char* one = "0110000";
    const char* zero = "1111110";
    const char* digits[4] = { one, one, zero, zero };
    const int lefts[4] = { 3, 11, 18, 25 };
    const int top = 10;
    for (int d = 0; d < 4; ++d) {
        for (int s = 0; s < 7; ++s) {
            const Segment& seg = segments[s];
            if (digits[d][s] == '1')
                boxes.push_back({ lefts[d] + seg.dx - 1, top + seg.dy, seg.w, seg.h, kLit });
        }
    }
    // The colon after the first digit.
    boxes.push_back({ 8, 13, 1, 1, kLit });
    boxes.push_back({ 8, 17, 1, 1, kLit });
    return boxes;
}

QImage IconImage(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    const double unit = size / 32.0;
    for (const Box& box : IconBoxes()) {
        const QRect rect(QPoint(int(std::lround(box.x * unit)), int(std::lround(box.y * unit))),
            QPoint(int(std::lround((box.x + box.w) * unit)) - 1, int(std::lround((box.y + box.h) * unit)) - 1));
        painter.fillRect(rect, box.color);
    }
    return image;
}

// Sixteen colours, the classic desktop set: the icon uses three of them.
QImage SixteenColours(const QImage& image)
{
    // The palette in its four rows of four.
    // clang-format off
    const QVector<QRgb> table = {
        qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
        qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
        qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    // clang-format on
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

QString IconSvg()
{
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\" "
           "shape-rendering=\"crispEdges\">\n";
    for (const Box& box : IconBoxes()) {
        out << "  <rect x=\"" << box.x << "\" y=\"" << box.y << "\" width=\"" << box.w << "\" height=\"" << box.h
            << "\" fill=\"" << box.color.name() << "\"/>\n";
    }
    out << "</svg>\n";
    return svg;
}

// Dark blue water with light blue ripples, drawn from a few fixed waves so
// the picture is the same every time. At a scale of 2 the same picture has
// twice the pixels each way, for screens of twice the density.
QImage Texture(int width, int height, int scale = 1)
{
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(QColor(8, 24, 88));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    struct Wave {
        double baseline, amplitude, wavelength, phase, alpha;
    };
    const Wave waves[] = { { 8, 2.5, 47, 0.3, 0.55 }, { 21, 3.0, 61, 1.7, 0.40 }, { 33, 2.0, 37, 2.9, 0.50 },
        { 46, 3.5, 71, 0.9, 0.35 }, { 58, 2.2, 43, 4.1, 0.55 }, { 71, 2.8, 53, 5.3, 0.40 }, { 83, 2.0, 41, 3.3, 0.50 },
        { 95, 3.2, 67, 1.1, 0.35 } };
    for (const Wave& wave : waves) {
        QPainterPath path;
        for (int step = -2 * scale; step <= (width + 2) * scale; ++step) {
            const double x = double(step) / scale;
            const double y = wave.baseline * height / 100.0
                + wave.amplitude * std::sin(2 * M_PI * x / wave.wavelength + wave.phase)
                + 0.8 * std::sin(2 * M_PI * x / (wave.wavelength / 2.7) + wave.phase * 1.9);
            if (step == -2 * scale)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        QColor light(120, 180, 255);
        light.setAlphaF(wave.alpha);
        painter.setPen(QPen(light, 1.2));
        painter.drawPath(path);
    }
    return image;
}

QFont Font(const char* family, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The time in yellow digits above the program's title, on the water.
QImage InfoPicture(int scale = 1)
{
    QImage image = Texture(100, 80, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(QColor(255, 255, 0));
    painter.setFont(Font("DejaVu Sans Mono", 15, true));
    painter.drawText(QRect(0, 6, 100, 24), Qt::AlignCenter, QStringLiteral("12:34,56"));
    painter.setFont(Font("DejaVu Sans", 15, true));
    painter.drawText(QRect(0, 32, 100, 20), Qt::AlignCenter, QStringLiteral("Zeitquell"));
    painter.setFont(Font("DejaVu Sans", 13, true));
    painter.drawText(QRect(0, 52, 100, 20), Qt::AlignCenter, QStringLiteral("1:100"));
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    bool ok = true;
    // TImage takes the "@2x" or "@3x" file beside a picture on a screen of
    // that density, or between it and the next smaller one.
    for (int scale : { 1, 2, 3 }) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale);
        ok = Save(Texture(100, 100, scale).convertToFormat(QImage::Format_RGB888),
                 out.filePath(QStringLiteral("texture") + suffix))
            && ok;
        ok = Save(InfoPicture(scale).convertToFormat(QImage::Format_RGB888),
                 out.filePath(QStringLiteral("info") + suffix))
            && ok;
    }
    for (int size : { ZEITQUELL_ICON_SIZES })
        ok = Save(SixteenColours(IconImage(size)), out.filePath(QStringLiteral("icon%1.png").arg(size))) && ok;

    QFile svg(out.filePath(QStringLiteral("icon.svg")));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(IconSvg().toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write icon.svg\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

// Writes a PNG's pixels as an image holds them in memory (premultiplied, the
// bytes red, green, blue, alpha on every machine, rows without padding): the
// window icon is made from those before the window maps, where decoding a PNG
// would first have Qt's image reader read the metadata of every image plugin
// installed. Run by hand after an icon was drawn anew, as make_artwork is, so
// a cross build runs nothing of the target's:
//   zeitquell_icon_pixels resources/iconN.png resources/iconN.rgba
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE.png PIXELS\n", argv[0]);
        return 2;
    }
    const QImage picture
        = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QFile pixels(QString::fromLocal8Bit(argv[2]));
    if (!pixels.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    for (int row = 0; row < picture.height(); ++row)
        pixels.write(reinterpret_cast<const char*>(picture.constScanLine(row)), qsizetype(picture.width()) * 4);
    return pixels.flush() ? 0 : 1;
}

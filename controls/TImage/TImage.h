#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture stretched over the widget's whole rectangle. Purely decorative:
// it takes no input.
class TImage final : public QWidget {
    Q_OBJECT

public:
    // picturePath names the picture at its design size. Files named with
    // "@2x" or "@3x" before the extension beside it are the same picture at
    // twice and three times the pixels, for denser screens. The picture is
    // decoded when it is first painted.
    explicit TImage(QString picturePath, QWidget* parent = nullptr);

    // The picture's design size, from the file's header alone.
    QSize PictureSize() const;

    // The file a picture is drawn from at a device pixel ratio: the twin of
    // that density or the next denser one, the design file at ratio 1.
    static QString SourceFor(const QString& path, qreal ratio);
    static constexpr int kDensestTwin = 3;
    // The most pixel rows of a stretched picture drawn in one call.
    static constexpr int kRowsDrawnAtOnce = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Source(qreal ratio) const;

    QString path_;
    // Decoded on the first paint, for the screen's density at that time.
    QImage source_;
    qreal sourceRatio_ = 0;
};

#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture stretched over the widget's whole rectangle. Purely decorative:
// it takes no input.
class TImage final : public QWidget {
    Q_OBJECT

public:
    // picturePath names the picture at its design size. A file named with
    // "@2x" before the extension beside it is the same picture at twice the
    // pixels, used on screens of more than single density. The picture is
    // decoded when it is first painted.
    explicit TImage(QString picturePath, QWidget* parent = nullptr);

    // The picture's design size, from the file's header alone.
    QSize PictureSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Source(qreal ratio) const;

    QString path_;
    // Decoded on the first paint, for the screen's density at that time.
    QImage source_;
    qreal sourceRatio_ = 0;
};

#pragma once

#include <QPixmap>
#include <QWidget>

// A picture stretched over the widget's whole rectangle. Purely decorative:
// it takes no input.
class TImage final : public QWidget {
    Q_OBJECT

public:
    explicit TImage(const QPixmap& picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    // The picture scaled once to the widget's size in device pixels.
    QPixmap scaled_;
};

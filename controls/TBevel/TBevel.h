#pragma once

#include <QWidget>

// A frame or line drawn with the two fixed edge shades (look::kButtonShadow
// and kButtonHighlight), whatever the colour scheme. It takes no
// input: clicks go to whatever lies beneath.
class TBevel final : public QWidget {
    Q_OBJECT

public:
    enum class Shape { LoweredBox, LoweredTopLine, RaisedBox };

    explicit TBevel(Shape shape, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
};

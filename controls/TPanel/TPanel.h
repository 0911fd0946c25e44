#pragma once

#include <QString>
#include <QWidget>

// A display panel: a raised one-pixel bevel on the button face with its text
// centred. Made for text that changes a hundred times a second: a new text
// of the same length repaints only the characters that changed.
class TPanel final : public QWidget {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TextRect(const QString& text) const;
    // The part of the panel that characters [first, last] of the current
    // text cover, for a monospaced font; the whole text rectangle otherwise.
    QRect CharactersRect(qsizetype first, qsizetype last) const;

    QString text_;
    bool monospaced_ = false;
};

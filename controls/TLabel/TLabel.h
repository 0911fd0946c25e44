#pragma once

#include <QString>
#include <QWidget>

// Text drawn straight onto the window behind it: no frame and no background
// of its own, in the widget's font and its palette's text colour. A screen
// reader reads it as static text, by its accessible name when it has one.
// It draws as Qt's QLabel draws plain text, without what a label of rich
// text, links or a buddy needs, which would load its code for a window that
// may never be opened.
class TLabel final : public QWidget {
    Q_OBJECT

public:
    explicit TLabel(QString text, QWidget* parent = nullptr);

    QString Text() const { return text_; }
    // A new text tells screen readers of the new name, unless the label
    // has an accessible name of its own.
    void SetText(const QString& text);
    // Left and vertically centred unless set.
    void SetAlignment(Qt::Alignment alignment);
    // Breaks lines at word boundaries to fit the label's width.
    void SetWordWrap(bool wrap);

    // The text's extent in the label's font: adjustSize fits the label to
    // its text.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int TextFlags() const;

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap_ = false;
};

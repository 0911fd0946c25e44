#pragma once

#include "controls/PromptPaint.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A display panel: a raised one-pixel bevel on the fixed button face
// (look::kButtonFace), its text centred in the palette's window-text colour,
// which the form fixes too. Made for text that changes a hundred times a
// second: a new text of the same length repaints only the characters that
// changed, and with a monospaced font each character is drawn once into a cell
// and from then on only copied.
class TPanel final : public QWidget {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    // spoken, when given, is what a screen reader is told instead of the
    // text (it is derived from the text, so an equal text changes nothing).
    void SetText(const QString& text, const QString& spoken = {});
    QString SpokenText() const { return spoken_.isEmpty() ? text_ : spoken_; }

    // Tells a screen reader about every new text. Off for a display that
    // changes a hundred times a second: that one calls Announce when what it
    // shows matters, and a reader that asks always gets the current text.
    void SetAnnounceChanges(bool announce) { announceChanges_ = announce; }
    void Announce();
    // A change that waits for the event loop, painted now.
    void PaintPendingChange() { promptPaint_.PaintPending(*this); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReplaceText(const QString& text);
    void MeasureFont();
    int TextWidth() const;
    QRect TextRect() const;
    // The part of the panel that characters [first, last] of the current
    // text cover, for a monospaced font; the whole text rectangle otherwise.
    QRect CharactersRect(qsizetype first, qsizetype last) const;
    const QPixmap& Cell(QChar character);

    QString text_;
    QString spoken_;
    bool announceChanges_ = false;
    // Measured once per font: with a monospaced font every character has
    // the same advance, so the text never has to be laid out to be placed.
    bool measured_ = false;
    bool monospaced_ = false;
    int advance_ = 0;
    int textWidth_ = 0;
    int textHeight_ = 0;
    // Each character on the panel's face, at the device pixel ratio below.
    QHash<QChar, QPixmap> cells_;
    qreal cellsRatio_ = 0;
    PromptPaint promptPaint_;
};

/*
 * Measures and draws one text with the flags from TextFlags. Setters that can alter the text's
 * extent call updateGeometry besides update, so that a layout asks sizeHint again.
 */
#include "TLabel.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

#include <utility>

TLabel::TLabel(QString text, QWidget* parent)
    : QWidget(parent)
    , text_(std::move(text))
{
}

void TLabel::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
    // Told only after text_ is stored, so whoever calls Text() on hearing the event gets the new
    // text.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TLabel::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TLabel::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    updateGeometry();
    update();
}

int TLabel::TextFlags() const
{
    return int(alignment_) | (wordWrap_ ? Qt::TextWordWrap : 0) | Qt::TextForceLeftToRight;
}

QSize TLabel::sizeHint() const
{
    // Measured from the top left: centred in the measuring rectangle, a
    // text's extent can come out a pixel taller.
    const int flags = TextFlags() & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    // With wrapping on, the hint still breaks lines only at 2000 pixels, not at the label's width.
    return fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), flags, text_).size();
}

void TLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, rect(), TextFlags(), palette(), isEnabled(), text_, foregroundRole());
}

#include "TPanel.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    monospaced_ = QFontInfo(font()).fixedPitch();
}

QRect TPanel::TextRect(const QString& text) const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    return QRect((width() - textWidth) / 2, (height() - textHeight) / 2, textWidth, textHeight);
}

QRect TPanel::CharactersRect(qsizetype first, qsizetype last) const
{
    const QRect whole = TextRect(text_);
    if (!monospaced_)
        return whole;
    const QFontMetrics metrics(font());
    const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
    // A glyph may reach a pixel or two past its advance on either side.
    const int slack = 2;
    return QRect(whole.left() + int(first) * advance - slack, whole.top(), int(last - first + 1) * advance + 2 * slack,
        whole.height())
        .intersected(rect().adjusted(1, 1, -1, -1));
}

void TPanel::SetText(const QString& text)
{
    if (text == text_)
        return;
    if (text.size() != text_.size()) {
        text_ = text;
        update();
        return;
    }
    qsizetype first = 0;
    while (text.at(first) == text_.at(first))
        ++first;
    qsizetype last = text.size() - 1;
    while (text.at(last) == text_.at(last))
        --last;
    text_ = text;
    update(CharactersRect(first, last));
}

void TPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);

    const int w = width();
    const int h = height();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    painter.fillRect(QRect(0, 0, w, 1), light);
    painter.fillRect(QRect(0, 0, 1, h), light);
    painter.fillRect(QRect(0, h - 1, w, 1), dark);
    painter.fillRect(QRect(w - 1, 0, 1, h), dark);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(TextRect(text_), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

void TPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        monospaced_ = QFontInfo(font()).fixedPitch();
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    update();
    QWidget::resizeEvent(event);
}

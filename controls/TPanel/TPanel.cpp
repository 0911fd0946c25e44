/*
 * Draws one centred line of text on a bevelled face and keeps the repainted area small when the
 * text changes. SetText hands a new text to ReplaceText, which picks the area to repaint, and
 * paintEvent draws it. The font is measured in paintEvent, and until then new texts are merely
 * stored. With a monospaced font, positions come from multiplying one advance and glyphs from a
 * pixmap cache, which a change of font, palette or pixel ratio empties.
 */
#include "TPanel.h"

#include "controls/Look.h"

#include <QAccessible>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent)
    : QWidget(parent)
{
    // Qt does not erase the background for this attribute, so paintEvent must fill all of the
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::MeasureFont()
{
    // Measured when first needed, with the font the window gave: measuring
    // loads the font, and the font inherited at construction is never drawn.
    if (measured_)
        return;
    measured_ = true;
    const QFontMetrics metrics(font());
    monospaced_ = QFontInfo(font()).fixedPitch();
    advance_ = metrics.horizontalAdvance(QLatin1Char('0'));
    textHeight_ = metrics.height();
    // Comes after monospaced_ and advance_, which TextWidth reads.
    textWidth_ = TextWidth();
    cells_.clear();
}

int TPanel::TextWidth() const
{
    return monospaced_ ? advance_ * int(text_.size()) : QFontMetrics(font()).horizontalAdvance(text_);
}

QRect TPanel::TextRect() const
{
    // A text wider than the panel gets a negative left and is cut at both ends: width 100 and text
    // 120 give -10.
    return QRect((width() - textWidth_) / 2, (height() - textHeight_) / 2, textWidth_, textHeight_);
}

QRect TPanel::CharactersRect(qsizetype first, qsizetype last) const
{
    const QRect whole = TextRect();
    if (!monospaced_)
        return whole;
    return QRect(whole.left() + int(first) * advance_, whole.top(), int(last - first + 1) * advance_, whole.height());
}

// The reference points into cells_, so use it before the next insertion or clear.
const QPixmap& TPanel::Cell(QChar character)
{
    auto found = cells_.find(character);
    if (found == cells_.end()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap cell(QSize(advance_, textHeight_) * ratio);
        cell.setDevicePixelRatio(ratio);
        cell.fill(zeitquell::look::kButtonFace);
        QPainter painter(&cell);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(
            QRect(0, 0, advance_, textHeight_), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString(character));
        found = cells_.insert(character, cell);
    }
    return *found;
}

void TPanel::SetText(const QString& text, const QString& spoken)
{
    if (text == text_)
        return;
    // Stored before Announce, so a reader that asks in response gets the new wording.
    spoken_ = spoken;
    ReplaceText(text);
    if (announceChanges_)
        Announce();
}

void TPanel::Announce()
{
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TPanel::ReplaceText(const QString& text)
{
    // Not drawn yet: the first paint measures the font and draws it all.
    if (!measured_) {
        text_ = text;
        update();
        return;
    }
    if (text.size() != text_.size() || !monospaced_) {
        // Taken while textWidth_ still belongs to the old text; the union also erases what a
        // shorter text leaves uncovered.
        const QRect before = TextRect();
        text_ = text;
        textWidth_ = TextWidth();
        update(before.united(TextRect()));
        return;
    }
    // Both scans stop at a difference: SetText ignores an equal text, so
    // there is one.
    qsizetype first = 0;
    // From "10:59" to "11:00", first is 1 and last is 4, so the unchanged colon between them is
    // repainted too.
    while (text.at(first) == text_.at(first))
        ++first;
    qsizetype last = text.size() - 1;
    while (text.at(last) == text_.at(last))
        --last;
    text_ = text;
    // Painted at once: no posted update request, so a refresh wakes the
    // event loop once, for its timer.
    promptPaint_.Paint(*this, CharactersRect(first, last));
}

void TPanel::paintEvent(QPaintEvent* event)
{
    promptPaint_.Painted();
    MeasureFont();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), zeitquell::look::kButtonFace);

    zeitquell::look::DrawEdges(painter, rect(), zeitquell::look::kButtonHighlight, zeitquell::look::kButtonShadow);

    const QRect text = TextRect();
    if (!monospaced_) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
        return;
    }
    if (cellsRatio_ != devicePixelRatioF()) {
        cells_.clear();
        cellsRatio_ = devicePixelRatioF();
    }
    // Only the characters the repainted region touches.
    const QRect dirty = event->rect();
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const int x = text.left() + int(i) * advance_;
        // With advance 8 and a dirty area from 40 to 47, the cells at 32 and 48 are skipped and
        // the one at 40 is drawn.
        if (x + advance_ <= dirty.left() || x > dirty.right())
            continue;
        painter.drawPixmap(x, text.top(), Cell(text_.at(i)));
    }
}

void TPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        measured_ = false;
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        // The cells have the text colour painted in; the measurements stay valid.
        cells_.clear();
        update();
    }
    QWidget::changeEvent(event);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    // Centring and bevel both depend on the size, so the whole panel is repainted.
    update();
    QWidget::resizeEvent(event);
}

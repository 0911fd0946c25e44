#include "TInfoBox.h"

#include "controls/Look.h"
#include "controls/TBevel/TBevel.h"
#include "controls/TImage/TImage.h"
#include "controls/TLabel/TLabel.h"
#include "controls/TOutButton/TOutButton.h"
#include "core/CounterSource.h"
#include "resources/Pictures.h"
#include "ui/ExceptionDisplay.h"
#include "ui/FormSupport.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

const QString kInfoText = kProgramTitle + QStringLiteral("\nby Merlaut\nTimer:\nPerformance Counter");

TLabel* MakeLabel(const QString& text, int left, int top, QWidget* parent)
{
    auto* label = new TLabel(text, parent);
    label->setFont(zeitquell::look::SansFont(11, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, zeitquell::look::kYellow);
    label->setPalette(palette);
    label->move(left, top);
    return label;
}

// An auto-sized label grows with its text. Sizing it measures its font, so a
// hidden box leaves that to its showing.
void SetLabelText(TLabel* label, const QString& text)
{
    label->SetText(text);
    if (label->isVisible())
        label->adjustSize();
}

}  // namespace

TInfoBox::TInfoBox(zeitquell::CounterSource& counter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , counter_(counter)
{
    setWindowTitle(QStringLiteral("Info zu ") + kProgramTitle);
    setFont(zeitquell::look::SansFont(11));
    setFixedSize(350, 273);
    setModal(true);

    background_ = Designed(new TImage(zeitquell::pictures::Texture(), this), "Image2");
    background_->setGeometry(rect());
    border_ = Designed(new TBevel(TBevel::Shape::RaisedBox, this), "Bevel3");
    border_->setGeometry(rect());
    factsBevel_ = Designed(new TBevel(TBevel::Shape::LoweredBox, this), "Bevel1");
    factsBevel_->setGeometry(25, 15, 306, 200);
    picture_ = Designed(new TImage(zeitquell::pictures::Info(), this), "Image1");
    picture_->setGeometry(QRect(QPoint(45, 35), picture_->PictureSize()));

    titleLabel_ = Designed(MakeLabel(QStringLiteral("Text"), 155, 35, this), "Label1");
    titleLabel_->setFixedSize(166, 81);
    titleLabel_->SetWordWrap(true);
    titleLabel_->SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    counterHeading_ = Designed(MakeLabel(QStringLiteral("Performance Counter:"), 45, 145, this), "Label4");
    positionLabel_ = Designed(MakeLabel(QStringLiteral("Frequenz: "), 45, 185, this), "Label5");
    // A screen reader would read the counter as a thirteen-digit number, of
    // which a listener keeps nothing; it hears that it runs.
    positionLabel_->setAccessibleName(QStringLiteral("Aktuelle Position: läuft"));
    factsLine_ = Designed(new TBevel(TBevel::Shape::LoweredTopLine, this), "Bevel2");
    factsLine_->setGeometry(27, 131, 304, 10);
    frequencyLabel_ = Designed(MakeLabel(QStringLiteral("Frequenz: "), 45, 170, this), "Label2");

    okButton_ = Designed(NavyButton(QStringLiteral("OK"), zeitquell::look::SansFont(11, true), this), "OutButton1");
    okButton_->setGeometry(97, 237, 156, 26);
    connect(okButton_, &TOutButton::Click, this, Guarded(this, &TInfoBox::OkClick));

    // Runs from creation to exit, shown or not.
    positionTimer_ = Designed(new QTimer(this), "Timer1");
    positionTimer_->setInterval(5000);
    connect(positionTimer_, &QTimer::timeout, this, Guarded(this, &TInfoBox::FormShow));
    positionTimer_->start();

    CentreOnScreen(*this);
    RunCreationHandler([this]() { FormCreate(); });
}

TInfoBox::~TInfoBox() = default;

void TInfoBox::FormCreate()
{
    counter_.QueryFrequency(frequency_);
    // Both numbers in full: a nanosecond counter passes 2^31 two seconds
    // after boot, and a 32-bit display would wrap it. "Frquenz" is the box's
    // own spelling and stays as it is.
    SetLabelText(frequencyLabel_, QStringLiteral("Frquenz: %1").arg(frequency_));
}

void TInfoBox::showEvent(QShowEvent* event)
{
    for (TLabel* label : { counterHeading_, positionLabel_, frequencyLabel_ })
        label->adjustSize();
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TInfoBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInfoBox::FormShow()
{
    counter_.QueryCounter(position_);
    // Hidden, the labels wait: nobody sees them, every new text would be
    // sent to screen readers, and showing the box refreshes them anyway.
    if (!isVisible())
        return;
    titleLabel_->SetText(kInfoText);
    SetLabelText(positionLabel_, QStringLiteral("Aktuelle Position: %1").arg(position_));
}

void TInfoBox::OkClick()
{
    accept();
    DropHoverLooks({ okButton_ });
}

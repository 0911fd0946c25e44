#include "SaveStatus.h"

#include "ProtocolSaving.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A save shows what it is doing only once it has taken this long: a quick
// one would just flicker.
constexpr int kShowProgressAfterMs = 500;
constexpr int kProgressTickMs = 100;
// How long "Gespeichert in ..." stays.
constexpr int kSavedNoticeMs = 5000;

}  // namespace

SaveStatus::SaveStatus(const ProtocolSaving& saving, QWidget& window)
    : QWidget(&window)
    , saving_(saving)
    , window_(window)
    , text_(new QLabel(this))
    , progress_(new QProgressBar(this))
    , progressTimer_(new QTimer(this))
    , hider_(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    progress_->setMaximumHeight(12);
    progress_->setTextVisible(false);
    layout->addWidget(text_);
    layout->addWidget(progress_);
    hide();

    progressTimer_->setInterval(kProgressTickMs);
    connect(progressTimer_, &QTimer::timeout, this, &SaveStatus::ShowProgress);
    hider_->setSingleShot(true);
    connect(hider_, &QTimer::timeout, this, &QWidget::hide);
}

void SaveStatus::SaveStarted()
{
    hider_->stop();
    hide();
    started_.start();
    progressTimer_->start();
}

void SaveStatus::ShowProgress()
{
    if (!saving_.Running() || started_.elapsed() < kShowProgressAfterMs)
        return;
    const std::uint64_t total = saving_.BytesToWrite();
    if (!isVisible()) {
        SetText(QStringLiteral("„%1“ wird gespeichert …").arg(QFileInfo(saving_.FileName()).fileName()));
        progress_->show();
        show();
    }
    // In thousandths, so a file of any size fits the bar's int.
    progress_->setRange(0, total == 0 ? 0 : 1000);
    if (total != 0)
        progress_->setValue(int(std::min<std::uint64_t>(saving_.BytesWritten(), total) * 1000 / total));
}

void SaveStatus::SaveFinished(const QString& fileName, bool saved)
{
    progressTimer_->stop();
    if (!saved) {
        hide();
        return;
    }
    SetText(QStringLiteral("Gespeichert in „%1“").arg(QDir::toNativeSeparators(fileName)));
    progress_->hide();
    show();
    hider_->start(kSavedNoticeMs);
}

void SaveStatus::SetText(const QString& text)
{
    // The window is narrow: the path is shortened in its middle, and said whole to screen readers.
    const int room = std::max(40, window_.width() - 8);
    text_->setText(text_->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    text_->setToolTip(text);
    text_->setAccessibleName(text);
}

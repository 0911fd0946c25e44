/*
 * A single-shot timer delays the label's showing, and the copying's Finished signal ends both.
 */
#include "CopyStatus.h"

#include "ProtocolCopying.h"

#include <QTimer>

namespace {

constexpr int kShowAfterMs = 300;

}  // namespace

CopyStatus::CopyStatus(const ProtocolCopying& copying, QWidget* parent)
    : QLabel(QStringLiteral("Die Zeilen werden kopiert …"), parent)
    , shower_(new QTimer(this))
{
    setContentsMargins(2, 2, 2, 2);
    hide();
    shower_->setSingleShot(true);
    shower_->setInterval(kShowAfterMs);
    connect(shower_, &QTimer::timeout, this, &QWidget::show);
    connect(&copying, &ProtocolCopying::Finished, this, [this]() {
        // Without this, a copy finished after 100 ms would still bring the label up at 300.
        shower_->stop();
        hide();
    });
}

void CopyStatus::CopyStarted()
{
    shower_->start();
}

#include "ExceptionDisplay.h"

#include <QMessageBox>

void ShowException(const std::exception& error)
{
    QMessageBox::critical(nullptr, QStringLiteral("Zeitquell 1:100"), QString::fromUtf8(error.what()) + u'.');
}

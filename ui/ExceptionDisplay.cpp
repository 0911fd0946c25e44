#include "ExceptionDisplay.h"

#include "FormSupport.h"

#include <QMessageBox>

void ShowException(const std::exception& error)
{
    QMessageBox::critical(nullptr, kProgramTitle, QString::fromUtf8(error.what()) + u'.');
}

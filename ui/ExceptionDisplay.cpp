#include "ExceptionDisplay.h"

#include "FormSupport.h"

#include <QApplication>
#include <QMessageBox>

void ShowException(const std::exception& error)
{
    // Over the window whose handler failed, which a compositor then keeps
    // it above; at start-up there is none yet.
    QMessageBox::critical(QApplication::activeWindow(), kProgramTitle, QString::fromUtf8(error.what()) + u'.');
}

#include "ModalBlocking.h"

#include <QApplication>
#include <QWidget>

namespace {

bool Blocks(const QWidget& modal, const QWidget& window)
{
    if (&modal == &window || !modal.isVisible() || !modal.isWindow())
        return false;
    if (modal.windowModality() == Qt::ApplicationModal)
        return true;
    if (modal.windowModality() != Qt::WindowModal)
        return false;
    // Modal to its parent's window, and so to every window below that.
    for (const QWidget* owner = modal.parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner->window() == &window)
            return true;
    }
    return false;
}

}  // namespace

QWidget* BlockingModal(const QWidget& window)
{
    // Qt's stack of modal windows, the latest first, is what it blocks input by.
    QWidget* top = QApplication::activeModalWidget();
    if (top && Blocks(*top, window))
        return top;
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (Blocks(*each, window))
            return each;
    }
    return nullptr;
}

#include "ReaderActivation.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

namespace {

class LateActivation final : public QObject, public QAccessible::ActivationObserver {
public:
    explicit LateActivation(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        QAccessible::installActivationObserver(this);
    }
    ~LateActivation() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        // Told before the bridge has made what sends its events: those are
        // made once this returns, before the event loop runs again. An
        // activation still to come is told as it happens.
        if (!active || !window_.isActiveWindow())
            return;
        QTimer::singleShot(0, &window_, [window = &window_]() {
            if (!window->isActiveWindow())
                return;
            QAccessible::State changed;
            changed.active = true;
            QAccessibleStateChangeEvent activated(window, changed);
            QAccessible::updateAccessibility(&activated);
        });
    }

private:
    QWidget& window_;
};

// Follows the bridge's activation as Qt tells it.
class ListeningWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override { listening = active; }
    bool listening = QAccessible::isActive();
};

}  // namespace

bool ReaderListens()
{
    static ListeningWatch* const watch = []() {
        auto* made = new ListeningWatch;
        QAccessible::installActivationObserver(made);
        return made;
    }();
    return watch->listening || QAccessible::isActive();
}

void TellLateReadersOfActivation(QWidget& window)
{
    new LateActivation(window);
}

#include "Accessibility.h"

#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* kRoleProperty = "zeitquellAccessibleRole";

// Read at every question, so an interface made before its widget's role was
// set still tells the role.
QAccessible::Role RoleOf(const QWidget& widget, QAccessible::Role otherwise)
{
    const QVariant role = widget.property(kRoleProperty);
    return role.isValid() ? QAccessible::Role(role.toInt()) : otherwise;
}

class AccessibleOutButton final : public QAccessibleWidget {
public:
    explicit AccessibleOutButton(TOutButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Button()->Caption();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Button()->PerformClick();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TOutButton* Button() const { return static_cast<TOutButton*>(widget()); }
};

// The panel's text, or the words the window gave for it (the countdown's row
// of digits is read as words).
class AccessiblePanel final : public QAccessibleWidget {
public:
    explicit AccessiblePanel(TPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }

    QAccessible::Role role() const override { return RoleOf(*widget(), QAccessible::StaticText); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<TPanel*>(widget())->SpokenText();
        if (kind == QAccessible::Value)
            return static_cast<TPanel*>(widget())->Text();
        return QAccessibleWidget::text(kind);
    }
};

class AccessibleWindow final : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override { return RoleOf(*widget(), QAccessible::Client); }

    int childCount() const override { return int(ReadableChildren().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = ReadableChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(ReadableChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // Visible child widgets that say something: a "filler" (a picture, a
    // bevel) says nothing, and other windows are not part of this one.
    QList<QWidget*> ReadableChildren() const
    {
        QList<QWidget*> readable;
        for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child->isHidden())
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
            if (accessible && accessible->role() != QAccessible::Client)
                readable.push_back(child);
        }
        std::stable_sort(readable.begin(), readable.end(),
            [](const QWidget* a, const QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        return readable;
    }
};

// How long after the press's release an announcement is sent, in ms.
constexpr int kAnnouncementDelayMs = 30;

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

// Announces its window's description when the window is first activated,
// then goes.
class FirstActivationDescription final : public QObject {
public:
    explicit FirstActivationDescription(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::WindowActivate) {
            AnnounceToScreenReader(window_, window_.accessibleDescription());
            window_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

#else

constexpr const char* kAnnouncementName = "zeitquellAnnouncement";

// A notification that belongs to its window and is nowhere on the screen:
// it is in no list of the window's children, so a reader's review of the
// window never meets it.
class AccessibleAnnouncement final : public QAccessibleObject {
public:
    AccessibleAnnouncement(QObject* object, QWidget* window)
        : QAccessibleObject(object)
        , window_(window)
    {
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? words : QString(); }

    QString words;

private:
    QWidget* window_;
};

AccessibleAnnouncement* Announcement(QWidget& window)
{
    auto* object = window.findChild<QObject*>(QString::fromLatin1(kAnnouncementName), Qt::FindDirectChildrenOnly);
    if (!object) {
        object = new QObject(&window);
        object->setObjectName(QString::fromLatin1(kAnnouncementName));
        // Qt deletes the interface with its object.
        QAccessible::registerAccessibleInterface(new AccessibleAnnouncement(object, &window));
    }
    return static_cast<AccessibleAnnouncement*>(QAccessible::queryAccessibleInterface(object));
}

#endif

// The words for window's screen reader, said kAnnouncementDelayMs after
// the latest request: Orca 43 stops all speech at every press of a mouse
// button, and a short click's stop can reach it after words sent at the
// release and swallow them; sent a little later, they come after that
// stop. Requests in quick succession share the one timer, and only the
// latest words are said: a reader could not say the others in time.
class PendingAnnouncement final : public QObject {
public:
    static constexpr const char* kName = "zeitquellPendingAnnouncement";

    explicit PendingAnnouncement(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        setObjectName(QString::fromLatin1(kName));
        timer_->setSingleShot(true);
        timer_->setInterval(kAnnouncementDelayMs);
        connect(timer_, &QTimer::timeout, this, &PendingAnnouncement::Say);
    }

    void Request(const QString& words)
    {
        words_ = words;
        timer_->start();
    }

private:
    void Say()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent announcement(&window_, words_);
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
        QAccessible::updateAccessibility(&announcement);
#else
        AccessibleAnnouncement* announcement = Announcement(window_);
        announcement->words = words_;
        QAccessibleEvent named(announcement, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
#endif
    }

    QWidget& window_;
    QTimer* timer_ = new QTimer(this);
    QString words_;
};

// Whether a screen reader listens: Qt's bridge is active, as it tells its
// activation observers when a reader comes or goes.
class ListeningWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override { listening = active; }
    bool listening = QAccessible::isActive();
};

bool ReaderListens()
{
    static ListeningWatch* const watch = []() {
        auto* made = new ListeningWatch;
        QAccessible::installActivationObserver(made);
        return made;
    }();
    return watch->listening || QAccessible::isActive();
}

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

QAccessibleInterface* CreateInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* button = qobject_cast<TOutButton*>(widget))
        return new AccessibleOutButton(button);
    if (auto* panel = qobject_cast<TPanel*>(widget))
        return new AccessiblePanel(panel);
    if (widget->isWindow() && widget->property(kRoleProperty).isValid())
        return new AccessibleWindow(widget);
    return nullptr;
}

}  // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&CreateInterface);
}

void SetAccessibleRole(QWidget& widget, QAccessible::Role role)
{
    widget.setProperty(kRoleProperty, int(role));
    if (!widget.isWindow())
        return;
    // Qt may have asked for the window's interface before its role was set
    // (Qt 6.8 does as soon as a window gets its title) and keeps what it got:
    // Qt's own, which reads the window as a filler with every child in the
    // order of making. That one goes; the next question gets the window's.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
    if (made && !dynamic_cast<AccessibleWindow*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void DescribeWindow(QWidget& window, const QString& description)
{
    window.setAccessibleDescription(description);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    new FirstActivationDescription(window);
#endif
}

void TellLateReadersOfActivation(QWidget& window)
{
    new LateActivation(window);
}

void AnnounceToScreenReader(QWidget& window, const QString& words)
{
    // Nobody listens: no timer, nothing sent (a flood of splits would pile
    // timers up in Qt's list). Before Qt 6.8 the notification still takes
    // the words, for a reader that looks later.
    if (!ReaderListens()) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        Announcement(window)->words = words;
#endif
        return;
    }
    auto* pending = static_cast<PendingAnnouncement*>(
        window.findChild<QObject*>(QString::fromLatin1(PendingAnnouncement::kName), Qt::FindDirectChildrenOnly));
    if (!pending)
        pending = new PendingAnnouncement(window);
    pending->Request(words);
}

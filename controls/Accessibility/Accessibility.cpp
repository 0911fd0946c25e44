#include "Accessibility.h"

#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* kRoleProperty = "zeitquellAccessibleRole";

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
    AccessiblePanel(TPanel* panel, QAccessible::Role role)
        : QAccessibleWidget(panel, role)
    {
    }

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
    AccessibleWindow(QWidget* window, QAccessible::Role role)
        : QAccessibleWidget(window, role)
    {
    }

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

constexpr const char* kAnnouncementName = "zeitquellAnnouncement";
// How long after the press's release an announcement is sent, in ms.
constexpr int kAnnouncementDelayMs = 30;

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

QAccessibleInterface* CreateInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* button = qobject_cast<TOutButton*>(widget))
        return new AccessibleOutButton(button);
    const QVariant role = widget->property(kRoleProperty);
    if (auto* panel = qobject_cast<TPanel*>(widget))
        return new AccessiblePanel(panel, role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::StaticText);
    if (role.isValid() && widget->isWindow())
        return new AccessibleWindow(widget, QAccessible::Role(role.toInt()));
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
}

void AnnounceToScreenReader(QWidget& window, const QString& words)
{
    AccessibleAnnouncement* announcement = Announcement(window);
    // A screen reader stops all speech at every press of a mouse button; a
    // short click's stop can reach it after words sent at the release, and
    // swallow them. Sent a little later, they come after that stop.
    QTimer::singleShot(kAnnouncementDelayMs, announcement->object(), [announcement, words]() {
        announcement->words = words;
        QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

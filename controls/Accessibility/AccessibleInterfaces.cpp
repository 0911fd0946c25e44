#include "AccessibleInterfaces.h"

#include "controls/TLabel/TLabel.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"

#include <QAccessibleWidget>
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

// A label's text, or the words the window gave for it.
class AccessibleLabel final : public QAccessibleWidget {
public:
    explicit AccessibleLabel(TLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<TLabel*>(widget())->Text() : name;
        }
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

QAccessibleInterface* CreateInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* button = qobject_cast<TOutButton*>(widget))
        return new AccessibleOutButton(button);
    if (auto* panel = qobject_cast<TPanel*>(widget))
        return new AccessiblePanel(panel);
    if (auto* label = qobject_cast<TLabel*>(widget))
        return new AccessibleLabel(label);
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

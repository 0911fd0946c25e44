#include "Accessibility.h"

#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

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

    QStringList actionNames() const override
    {
        return { pressAction() };
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Button()->PerformClick();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TOutButton* Button() const { return static_cast<TOutButton*>(widget()); }
};

class AccessiblePanel final : public QAccessibleWidget {
public:
    explicit AccessiblePanel(TPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return static_cast<TPanel*>(widget())->Text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* CreateInterface(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<TOutButton*>(object))
        return new AccessibleOutButton(button);
    if (auto* panel = qobject_cast<TPanel*>(object))
        return new AccessiblePanel(panel);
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

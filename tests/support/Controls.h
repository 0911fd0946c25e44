#pragma once

#include <QObject>
#include <QString>

// A control of a window, by its design name: the windows keep their
// controls to themselves, and tests find them by the names the design gives.
template <typename Type>
Type* Control(const QObject& window, const char* designName)
{
    auto* control = window.findChild<Type*>(QString::fromLatin1(designName));
    if (!control)
        qFatal(
            "%s has no %s named %s", window.metaObject()->className(), Type::staticMetaObject.className(), designName);
    return control;
}

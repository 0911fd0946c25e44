#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names for the save dialog's list, worked out from a file's
// name alone. Qt's own provider reads a file whose name says nothing, and
// in /proc a read can block for good (/proc/kmsg waits for the kernel's next
// message), which froze the dialog and with it the program.
class FileTypeIcons final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
    using QFileIconProvider::icon;

private:
    QMimeDatabase mimeTypes_;
};

#pragma once

#include <QIdentityProxyModel>

// The save dialog's list of files with sizes and dates in the program's
// locale, which is German. Qt's own list writes them in the system's locale,
// so under LANG=C the dialog read "38 bytes" and English dates between
// German words.
class SaveDialogFileList final : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

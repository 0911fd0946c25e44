#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QTimer;
class TBevel;
class TImage;
class TOutButton;

namespace zeitquell {
class CounterSource;
}

// The about box: the program's title and author beside live facts of the
// time base, the counter's frequency and its current value. It has no title
// bar; its OK button closes it.
class TInfoBox final : public QDialog {
    Q_OBJECT

public:
    explicit TInfoBox(zeitquell::CounterSource& counter, QWidget* parent = nullptr);
    ~TInfoBox() override;

    TOutButton* OutButton1 = nullptr;
    TImage* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    TBevel* Bevel1 = nullptr;
    TImage* Image2 = nullptr;
    TBevel* Bevel2 = nullptr;
    QLabel* Label2 = nullptr;
    TBevel* Bevel3 = nullptr;
    QTimer* Timer1 = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void OutButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    zeitquell::CounterSource& counter_;
    std::int64_t frequency_ = 0;
    std::int64_t position_ = 0;
};

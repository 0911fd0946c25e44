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

    TOutButton* OutButton1;
    TImage* Image1;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* Label5;
    TBevel* Bevel1;
    TImage* Image2;
    TBevel* Bevel2;
    QLabel* Label2;
    TBevel* Bevel3;
    QTimer* Timer1;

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

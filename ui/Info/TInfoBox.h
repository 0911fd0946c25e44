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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The design's handlers: FormShow refreshes when the box shows and at
    // each tick of Timer1, as the design has it.
    void FormCreate();
    void FormShow();
    void OutButton1Click();

    // The box's design, by its names (each also the control's objectName).
    TOutButton* OutButton1 = nullptr;  // "OK"
    TImage* Image1 = nullptr;  // the picture beside the title
    QLabel* Label1 = nullptr;  // title and author
    QLabel* Label4 = nullptr;  // "Performance Counter:"
    QLabel* Label5 = nullptr;  // the counter's value
    TBevel* Bevel1 = nullptr;
    TImage* Image2 = nullptr;  // the background texture
    TBevel* Bevel2 = nullptr;
    QLabel* Label2 = nullptr;  // the counter's frequency
    TBevel* Bevel3 = nullptr;  // the box's border
    QTimer* Timer1 = nullptr;  // the position line, every five seconds

    zeitquell::CounterSource& counter_;
    std::int64_t frequency_ = 0;
    std::int64_t position_ = 0;
};

#pragma once

#include <QDialog>

#include <cstdint>

class QTimer;
class TBevel;
class TImage;
class TLabel;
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
    // Escape leaves the box open: only OK closes it (and the window
    // manager's close, Alt+F4).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // FormShow refreshes the counter's line when the box shows and at each
    // tick of positionTimer_; OK closes the box.
    void FormCreate();
    void FormShow();
    void OkClick();

    // The box's controls, named for their jobs; each one's objectName is its
    // name in the design, by which tests find it.
    TOutButton* okButton_ = nullptr;  // "OK"
    TImage* picture_ = nullptr;  // the picture beside the title
    TLabel* titleLabel_ = nullptr;  // title and author
    TLabel* counterHeading_ = nullptr;  // "Performance Counter:"
    TLabel* positionLabel_ = nullptr;  // the counter's value
    TBevel* factsBevel_ = nullptr;
    TImage* background_ = nullptr;  // the background texture
    TBevel* factsLine_ = nullptr;
    TLabel* frequencyLabel_ = nullptr;  // the counter's frequency
    TBevel* border_ = nullptr;  // the box's border
    QTimer* positionTimer_ = nullptr;  // the position line, every five seconds

    zeitquell::CounterSource& counter_;
    std::int64_t frequency_ = 0;
    std::int64_t position_ = 0;
};

#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct xcb_connection_t;

// The clipboard under X11, held by a thread of the program's own on a
// connection of its own: it answers every paste, and hands a long text out
// in pieces as the pasting program takes them, so that neither the paste
// waits for the event loop nor the event loop for the paste (Qt's clipboard
// writes every piece on the event loop, a few milliseconds each for a long
// text). The text is offered as UTF8_STRING, STRING, TEXT, text/plain and
// text/plain;charset=utf-8, all the same bytes: it is plain ASCII. When
// another program takes the clipboard the text is let go; when this one
// ends, a clipboard manager, where one runs, is asked to keep it.
class X11ClipboardOwner final : public QObject {
    Q_OBJECT

public:
    // qts: Qt's connection, through which the thread checks that its own
    // reaches the same server.
    explicit X11ClipboardOwner(xcb_connection_t* qts, QObject* parent = nullptr);
    // Hands the text to a clipboard manager if one runs and the text is
    // still the clipboard's, waiting for it up to a few seconds; then ends
    // the thread.
    ~X11ClipboardOwner() override;

    // Takes the clipboard for the text; Offered tells how it went. A newer
    // offer takes the place of one not yet taken. Returns the offer's
    // number, counted from 1.
    std::uint64_t Offer(QByteArray text);

    // Whether the clipboard is this program's, holding a text.
    bool HoldsText() const { return holding_; }
    // Pieces of long texts written so far, for the tests.
    long PiecesWritten() const { return pieces_; }

Q_SIGNALS:
    // From the thread, for the offer of that number: the clipboard holds
    // its text (held), or it could not be taken (no connection of its own,
    // another server, another owner at once), and the text is not the
    // clipboard's. An offer that a newer one replaced is not told of.
    void Offered(std::uint64_t offer, bool held);

private:
    struct Server;
    void Run(xcb_connection_t* qts);
    void Wake();

    std::mutex mutex_;
    struct Pending {
        std::uint64_t number;
        QByteArray text;
    };
    std::optional<Pending> pending_;
    std::uint64_t offers_ = 0;
    bool stopping_ = false;
    int wake_ = -1;
    std::atomic<bool> holding_ { false };
    std::atomic<long> pieces_ { 0 };
    // Last: started once the rest is there.
    std::thread thread_;
};

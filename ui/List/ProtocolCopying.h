#pragma once

#include "BackgroundWork.h"
#include "core/ClipboardText.h"
#include "core/ProtocolEntries.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class X11ClipboardOwner;

// Lines of the protocol put on the clipboard, their text made on a thread
// of its own from a copy of the entries (which costs a pointer a block), so
// that the stopwatch, the list and every window go on however many lines
// are copied. The clipboard then holds the text's bytes as they are, once:
// a paste takes them without a conversion (text/plain and its UTF-8 form,
// the ones programs ask for; plain ASCII, so both are the same bytes).
// Under X11 the program holds the clipboard itself (X11ClipboardOwner), so
// that a paste is served beside the event loop, in pieces; Qt's clipboard
// holds it elsewhere, and where that owner cannot take it.
class ProtocolCopying final : public QObject {
    Q_OBJECT

public:
    explicit ProtocolCopying(QObject* parent = nullptr);
    // A copy on its way is cancelled, and its thread waited for.
    ~ProtocolCopying() override;

    // Starts copying the runs of lines; a copy still on its way is
    // cancelled (the latest pick is what the user copies).
    void Start(zeitquell::ProtocolEntries entries, std::vector<zeitquell::ProtocolLines> runs);

Q_SIGNALS:
    // The clipboard holds the lines of the latest Start.
    void Finished();

private:
    struct Job {
        zeitquell::ProtocolEntries entries;
        std::vector<zeitquell::ProtocolLines> runs;
        std::atomic<bool> cancelled { false };
    };
    void Deliver(const std::shared_ptr<Job>& job, const QByteArray& text);
    void Offered(std::uint64_t offer, bool held);
    static void ToQtClipboard(const QByteArray& text);

    std::shared_ptr<Job> current_;
    // Made at the first copy under X11, a child, so gone after work_. The
    // text it was given, until it says whether it holds the clipboard.
    X11ClipboardOwner* x11_ = nullptr;
    QByteArray offered_;
    std::uint64_t offer_ = 0;
    // Last: its threads are waited for before the rest goes.
    BackgroundWork work_;
};

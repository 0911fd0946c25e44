#pragma once

#include "BackgroundWork.h"
#include "core/ClipboardText.h"
#include "core/ProtocolEntries.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

// Lines of the protocol put on the clipboard, their text made on a thread
// of its own from a copy of the entries (which costs a pointer a block), so
// that the stopwatch, the list and every window go on however many lines
// are copied. The clipboard then holds the text's bytes as they are, once:
// a paste takes them without a conversion (text/plain and its UTF-8 form,
// the ones programs ask for; plain ASCII, so both are the same bytes).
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

    std::shared_ptr<Job> current_;
    // Last: its threads are waited for before the rest goes.
    BackgroundWork work_;
};

// The copied lines under a real X server, as other programs paste them
// (xclip): every line in each form programs ask for, short and in pieces,
// served while the event loop is held up; another program's copy takes the
// clipboard; and a clipboard manager is given the text as the program ends.
// Run under an X server of its own: support/in_x_server.sh.
#include "Controls.h"
#include "ui/List/ProtocolCopying.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"
#include "ui/List/X11ClipboardOwner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

using zeitquell::ProtocolEntry;

// Start, then splits, a Stop and a Reset (two lines) every hundred entries.
ProtocolEntry EntryNumber(int n)
{
    // Six entries already cover each kind but Stop: n = 0 is a Start, 1 to 4 are splits and 5 is a
    // Reset of two lines, which makes seven lines.
    if (n % 100 == 0)
        return ProtocolEntry::Start();
    if (n % 100 == 98)
        return ProtocolEntry::Stop(std::uint32_t(n) * 41);
    if (n % 100 == 99 || n == 5)
        return ProtocolEntry::Reset();
    return ProtocolEntry::Split(std::uint32_t(n) * 41, std::uint64_t(n % 100));
}

// Reads the rows back from the form's own model, so the expected text follows whatever the list
// shows. Lines are joined with a newline between them and none after the last.
QByteArray LinesOf(const TProtForm& form)
{
    QStringList lines;
    const ProtocolModel& model = form.Model();
    for (int row = 0; row < model.rowCount(); ++row)
        lines << model.index(row, 0).data().toString();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// What another program's paste of the clipboard in that form gets. The
// event loop waits meanwhile: the paste is answered without it.
std::optional<QByteArray> Paste(const QString& target)
{
    // waitForFinished blocks this thread without running its Qt event loop, so the clipboard's
    // owner has to answer from somewhere else.
    QProcess paste;
    paste.start(QStringLiteral("xclip"),
        { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-target"),
            target });
    // A refused form shows as a non-zero exit code, and becomes nullopt, which stays distinct from
    // a successful paste of empty text. A paste that takes over 20 seconds ends the same way.
    if (!paste.waitForFinished(20'000) || paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0) {
        paste.kill();
        // Waits for the killed process to end before its QProcess is destroyed.
        paste.waitForFinished();
        return std::nullopt;
    }
    return paste.readAllStandardOutput();
}

// A clipboard manager of the freedesktop.org protocol on a connection and
// thread of its own: asked for SAVE_TARGETS, it takes the clipboard's
// UTF8_STRING (in pieces where it comes so) and then answers.
class ClipboardManager {
public:
    ClipboardManager()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // Without this mask the window gets no PropertyNotify events, and Serve would never learn
        // that the next piece of a long text has arrived.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        manager_ = Atom("CLIPBOARD_MANAGER");
        xcb_set_selection_owner(connection_, window_, manager_, XCB_CURRENT_TIME);
        // The reply itself is of no interest. Waiting for it makes sure the server has handled the
        // requests before it, so the manager's selection has its owner when the constructor
        // returns.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        thread_ = std::thread([this]() { Serve(); });
    }
    // The order matters: stop_ ends the wait in Next, join waits until Serve no longer uses the
    // connection, and only then is it closed. A thread still joinable when destroyed would end the
    // program.
    ~ClipboardManager()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }
    // The thread holds a pointer to this object, and the connection is closed once, by the
    // destructor.
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // What it took, once it answered.
    std::optional<QByteArray> Kept() const { return answered_ ? std::optional(kept_) : std::nullopt; }

private:
    xcb_atom_t Atom(const char* name)
    {
        // The 0 asks the server to create the atom if it does not exist yet. xcb replies are
        // allocated with malloc, hence free as the deleter.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event, or null once stopped.
    xcb_generic_event_t* Next()
    {
        // The queue is looked at before sleeping, because xcb may have read events from the socket
        // while waiting for a reply, and poll would not report those. The 20 ms limit lets a
        // change of stop_ be noticed without any event. The caller frees the event.
        while (!stop_) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
                return event;
            pollfd readable { xcb_get_file_descriptor(connection_), POLLIN, 0 };
            poll(&readable, 1, 20);
        }
        return nullptr;
    }

    // The property's value, deleted as it is read.
    QByteArray TakeProperty(xcb_atom_t property, xcb_atom_t* type)
    {
        // The length counts units of four bytes, so UINT32_MAX / 4 asks for the whole value in one
        // read. The 1 deletes the property afterwards, and in a transfer in pieces that deletion
        // is what tells the sender to write the next one.
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_,
                xcb_get_property(connection_, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                nullptr),
            &std::free);
        if (!reply)
            return {};
        *type = reply->type;
        // Copies the bytes, since the reply is freed on return.
        return QByteArray(
            static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
    }

    // Runs on the manager's thread and serves one request: it asks for the text, takes it whole or
    // piece by piece, answers and returns. If stopped earlier it returns without answering, and
    // Kept stays empty.
    void Serve()
    {
        const xcb_atom_t clipboard = Atom("CLIPBOARD");
        const xcb_atom_t utf8 = Atom("UTF8_STRING");
        const xcb_atom_t incr = Atom("INCR");
        const xcb_atom_t kept = Atom("KEPT");
        std::optional<xcb_selection_request_event_t> asked;
        bool inPieces = false;
        while (xcb_generic_event_t* event = Next()) {
            // The top bit marks events sent by another client, as a SelectionNotify is: 0x80 + 31
            // becomes 31 again.
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST && !asked) {
                // A copy, because the event is freed below while the answer needs these fields
                // much later.
                asked = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_convert_selection(connection_, window_, clipboard, utf8, kept, XCB_CURRENT_TIME);
                // The loop goes on to sleep in poll, which sends nothing, so a request left in the
                // buffer would never reach the owner.
                xcb_flush(connection_);
            }
            bool whole = false;
            if (type == XCB_SELECTION_NOTIFY && asked) {
                xcb_atom_t got = XCB_ATOM_NONE;
                const QByteArray value = TakeProperty(kept, &got);
                // With type INCR the value is only a size hint and not text, so kept_ starts empty
                // and the pieces follow.
                inPieces = got == incr;
                kept_ = inPieces ? QByteArray() : value;
                whole = !inPieces;
                xcb_flush(connection_);
            }
            // The cast is made for every event, but the fields are read only after the type has
            // been checked.
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // The INCR property's own PropertyNotify comes before the SelectionNotify, while
            // inPieces is still false, and so is not taken for a piece. Deletions made by
            // TakeProperty are left out by the state check.
            if (type == XCB_PROPERTY_NOTIFY && inPieces && notify->atom == kept
                && notify->state == XCB_PROPERTY_NEW_VALUE) {
                xcb_atom_t got = XCB_ATOM_NONE;
                const QByteArray piece = TakeProperty(kept, &got);
                kept_ += piece;
                // An empty piece ends the transfer: "abc", "de" and "" leave "abcde" in kept_ and
                // set whole at the third.
                whole = piece.isEmpty();
                xcb_flush(connection_);
            }
            std::free(event);
            if (whole) {
                xcb_selection_notify_event_t answer {};
                answer.response_type = XCB_SELECTION_NOTIFY;
                answer.time = asked->time;
                answer.requestor = asked->requestor;
                answer.selection = asked->selection;
                answer.target = asked->target;
                answer.property = asked->property;
                xcb_send_event(connection_, 0, asked->requestor, 0, reinterpret_cast<const char*>(&answer));
                xcb_flush(connection_);
                answered_ = true;
                return;
            }
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t manager_ = 0;
    // Written only by the manager's thread, for the last time before answered_ turns true. Kept
    // reads it only after seeing that flag, so the two threads need no lock.
    QByteArray kept_;
    std::atomic<bool> answered_ { false };
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

}  // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pasteGetsEveryLineInEachForm_data();
    void pasteGetsEveryLineInEachForm();
    void anotherProgramsCopyTakesTheClipboard();
    void clipboardManagerKeepsTheTextAtTheEnd();

private:
    // Ctrl+A and Ctrl+C in the form's list, waited for.
    static bool CopyAll(TProtForm& form);
    // Null as long as the form has no such child.
    static X11ClipboardOwner* Owner(TProtForm& form) { return form.findChild<X11ClipboardOwner*>(); }
};

void TestX11Clipboard::initTestCase()
{
    // A failure here skips all the tests; on another Qt platform there would be no X clipboard to
    // paste from.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

bool TestX11Clipboard::CopyAll(TProtForm& form)
{
    auto* list = Control<QAbstractItemView>(form, "Protocol");
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Made by the first copy; its text comes from a thread.
    auto* copying = form.findChild<ProtocolCopying*>();
    if (!copying)
        return false;
    // The spy can only be made after the key press, as the first copy creates the object. This
    // relies on Finished coming later, while wait runs the event loop.
    QSignalSpy finished(copying, &ProtocolCopying::Finished);
    return finished.wait(10'000);
}

void TestX11Clipboard::pasteGetsEveryLineInEachForm_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("inPieces");
    // Seven lines, and some 700 KB, which goes out in pieces.
    QTest::addRow("a session") << 6 << false;
    QTest::addRow("thirty thousand entries") << 30'000 << true;
}

void TestX11Clipboard::pasteGetsEveryLineInEachForm()
{
    QFETCH(int, entries);
    QFETCH(bool, inPieces);
    TProtForm form;
    for (int n = 0; n < entries; ++n)
        form.AppendEntry(EntryNumber(n));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(CopyAll(form));
    QVERIFY(Owner(form) && Owner(form)->HoldsText());
    const QByteArray lines = LinesOf(form);
    for (const char* target : { "UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8" }) {
        // The count keeps growing over the form's life, so only its change across one paste tells
        // how that paste was sent.
        const long piecesBefore = Owner(form)->PiecesWritten();
        const std::optional<QByteArray> pasted = Paste(QLatin1String(target));
        QVERIFY2(pasted, target);
        QVERIFY2(*pasted == lines, target);
        QCOMPARE(Owner(form)->PiecesWritten() > piecesBefore, inPieces);
    }
    const std::optional<QByteArray> targets = Paste(QStringLiteral("TARGETS"));
    QVERIFY(targets);
    // Splitting into lines compares whole names: "text/plain" must be listed itself and is not
    // found inside "text/plain;charset=utf-8".
    for (const char* target : { "TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/plain" })
        QVERIFY2(targets->split('\n').contains(target), targets->constData());
    // A form nobody offers is refused.
    QVERIFY(!Paste(QStringLiteral("image/png")));
}

void TestX11Clipboard::anotherProgramsCopyTakesTheClipboard()
{
    TProtForm form;
    for (int n = 0; n < 6; ++n)
        form.AppendEntry(EntryNumber(n));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(CopyAll(form));
    QVERIFY(Owner(form)->HoldsText());

    // xclip keeps the clipboard in the foreground until it is ended.
    QProcess other;
    other.start(QStringLiteral("xclip"),
        { QStringLiteral("-i"), QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard") });
    QVERIFY(other.waitForStarted());
    other.write("anders");
    // xclip reads its input to the end before it offers the text.
    other.closeWriteChannel();
    // Runs the event loop while waiting, so the form can learn of its loss.
    QTRY_VERIFY_WITH_TIMEOUT(!Owner(form)->HoldsText(), 10'000);
    QCOMPARE(Paste(QStringLiteral("UTF8_STRING")), std::optional(QByteArray("anders")));

    // Copied again, the lines are the clipboard's again.
    QVERIFY(CopyAll(form));
    QVERIFY(Owner(form)->HoldsText());
    QCOMPARE(Paste(QStringLiteral("UTF8_STRING")), std::optional(LinesOf(form)));
    other.kill();
    other.waitForFinished();
}

void TestX11Clipboard::clipboardManagerKeepsTheTextAtTheEnd()
{
    // Made before the form, so that the manager is there when the form goes, and outlives it.
    ClipboardManager manager;
    auto form = std::make_unique<TProtForm>();
    for (int n = 0; n < 30'000; ++n)
        form->AppendEntry(EntryNumber(n));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(CopyAll(*form));
    // Taken now, because the model is gone with the form.
    const QByteArray lines = LinesOf(*form);
    form.reset();
    const std::optional<QByteArray> kept = manager.Kept();
    QVERIFY2(kept, "the clipboard manager was not asked, or not waited for");
    // Compared first, so that a cut-off text is reported as two sizes.
    QCOMPARE(kept->size(), lines.size());
    QVERIFY(*kept == lines);
}

QTEST_MAIN(TestX11Clipboard)
#include "tst_X11Clipboard.moc"

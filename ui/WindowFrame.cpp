#include "WindowFrame.h"

#include "X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>

#include <xcb/xcb.h>

namespace {

// How long a window waits for the manager to say what frame it will draw:
// managers answer within a round trip or two; one that does not answer at
// all costs this once per showing, and the window is placed without it.
constexpr auto kFrameAnswerWait = std::chrono::milliseconds(150);
constexpr auto kFramePollPeriod = std::chrono::milliseconds(1);
// How long after its showing a window still follows the frame its manager
// says it drew.
constexpr auto kFrameWatch = std::chrono::seconds(5);

// The atoms a window's frame is asked by.
constexpr std::initializer_list<const char*> kFrameAtoms { "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_SUPPORTED" };

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The atoms the running manager says it does (_NET_SUPPORTED on the root).
xcb_get_property_cookie_t AskManagerSupported(xcb_connection_t* connection, xcb_window_t root)
{
    return xcb_get_property(connection, 0, root, X11Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096);
}

// Whether the manager's answer names atom.
bool ManagerSupports(xcb_connection_t* connection, xcb_get_property_cookie_t asked, xcb_atom_t atom)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, asked, nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// The first screen's root window: a window's own on any server but one of
// several screens.
xcb_window_t FirstRoot(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The root window's size, in the server's pixels.
QSize ScreenSizeOf(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_window_t root = RootOf(connection, window);
    if (root == XCB_WINDOW_NONE)
        return {};
    const ReplyPtr<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    return reply ? QSize(reply->width, reply->height) : QSize();
}

// Whether _NET_FRAME_EXTENTS's sides (left, right, top, bottom) can be a
// frame on a screen of that size, in the server's pixels.
bool SensibleFrame(const std::uint32_t sides[4], QSize screen)
{
    if (screen.isEmpty())
        return false;
    // Summed as 64 bits: each side is below 2^32.
    const auto width = std::uint64_t(sides[0]) + sides[1];
    const auto height = std::uint64_t(sides[2]) + sides[3];
    return width <= std::uint64_t(screen.width()) / 4 && height <= std::uint64_t(screen.height()) / 4;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom. Any client may set it on
// any window, and a manager may get it wrong: sides a frame cannot have
// are not used. Both sides of an axis together stay within a quarter of
// the screen (a title bar and borders take a few dozen pixels even at
// scale 3), which also keeps every later sum of positions and sizes far
// from overflowing.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const QSize screen = ScreenSizeOf(connection, window);
    if (!SensibleFrame(sides, screen))
        return std::nullopt;
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

// The frame the manager has drawn or, before the first mapping, says it
// will draw when asked.
std::optional<QMargins> X11FrameMargins(xcb_connection_t* connection, xcb_window_t window, bool ask)
{
    // Before a window's first showing, every round trip delays its map: the
    // atoms were asked as the window was made (AskFrameQuestions), and the
    // window's tree and the manager's abilities are asked beside its frame.
    if (ask)
        X11InternAtoms(kFrameAtoms);
    const xcb_atom_t extents = X11Atom("_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    if (!ask)
        return FrameExtents(connection, window, extents);
    const xcb_query_tree_cookie_t tree = xcb_query_tree(connection, window);
    const xcb_window_t likelyRoot = FirstRoot(connection);
    const xcb_get_property_cookie_t supported = AskManagerSupported(connection, likelyRoot);
    if (auto known = FrameExtents(connection, window, extents)) {
        xcb_discard_reply(connection, tree.sequence);
        xcb_discard_reply(connection, supported.sequence);
        return known;
    }
    const ReplyPtr<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(connection, tree, nullptr));
    const xcb_window_t root = treeReply ? treeReply->root : xcb_window_t(XCB_WINDOW_NONE);
    const xcb_atom_t request = X11Atom("_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE) {
        xcb_discard_reply(connection, supported.sequence);
        return std::nullopt;
    }
    const xcb_get_property_cookie_t asked = root == likelyRoot ? supported : AskManagerSupported(connection, root);
    if (root != likelyRoot)
        xcb_discard_reply(connection, supported.sequence);
    if (!ManagerSupports(connection, asked, request))
        return std::nullopt;

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer is a property on the window; asking for it is a round trip each.
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
    do {
        if (auto answered = FrameExtents(connection, window, extents))
            return answered;
        std::this_thread::sleep_for(kFramePollPeriod);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

QMargins ToLogical(const QMargins& native, qreal ratio)
{
    const auto logical = [ratio](int side) { return int(std::lround(side / ratio)); };
    return { logical(native.left()), logical(native.top()), logical(native.right()), logical(native.bottom()) };
}

struct KnownFrame {
    QMargins margins;
    bool sure = true;
};

KnownFrame FrameOf(QWidget& window, bool ask)
{
    const WId id = window.winId();
    if (xcb_connection_t* connection = X11Connection()) {
        if (auto margins = X11FrameMargins(connection, xcb_window_t(id), ask))
            return { ToLogical(*margins, window.devicePixelRatioF()), true };
        return { QMargins(), false };
    }
    QWindow* handle = window.windowHandle();
    return { handle ? handle->frameMargins() : QMargins(), true };
}

// Places the window again whenever its manager sets the frame it drew on
// it (_NET_FRAME_EXTENTS) other than the one it was placed by. A manager
// may say what it will draw only once the window is on the screen, or
// first say something else (mutter 48, which frames windows through a
// process of its own, answers the request before it knows). Only while the
// window is new: a later change (another theme) leaves it where the user
// has it.
class PlaceAgainWhenFramed final : public QObject, public QAbstractNativeEventFilter {
public:
    PlaceAgainWhenFramed(QWidget& window, std::function<void(const QMargins&)> place, const QMargins& placedBy)
        : QObject(&window)
        , window_(window)
        , place_(std::move(place))
        , placedBy_(placedBy)
        , windowId_(xcb_window_t(window.winId()))
        , extents_(X11Atom("_NET_FRAME_EXTENTS"))
    {
        qGuiApp->installNativeEventFilter(this);
        QTimer::singleShot(kFrameWatch, this, [this]() { delete this; });
    }

    ~PlaceAgainWhenFramed() override { qGuiApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != windowId_ || notify->atom != extents_ || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        // Out of the event's handling: placing asks the server again.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                const KnownFrame drawn = FrameOf(window_, false);
                if (drawn.sure && drawn.margins != placedBy_) {
                    placedBy_ = drawn.margins;
                    place_(drawn.margins);
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& window_;
    std::function<void(const QMargins&)> place_;
    QMargins placedBy_;
    xcb_window_t windowId_;
    xcb_atom_t extents_;
};

}  // namespace

void AskFrameQuestions()
{
    X11AskAtoms(kFrameAtoms);
}

void WithFrame(QWidget& window, const std::function<void(const QMargins& frame)>& place)
{
    const KnownFrame frame = FrameOf(window, true);
    place(frame.margins);
    if (X11Connection())
        new PlaceAgainWhenFramed(window, place, frame.margins);
}

namespace {

// The sides of a frame, left, top, right, bottom, in 64 bits: Qt takes any
// extents a client sets, up to the most an int holds either way.
struct Sides {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

bool SensibleSides(const Sides& frame, const QScreen* screen)
{
    if (!screen)
        return frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0;
    const QSize size = screen->geometry().size();
    return frame.left >= 0 && frame.right >= 0 && frame.top >= 0 && frame.bottom >= 0
        && frame.left + frame.right <= size.width() / 4 && frame.top + frame.bottom <= size.height() / 4;
}

// Whether Qt's frame for the window is one a manager can draw. Qt takes a
// mapped window's _NET_FRAME_EXTENTS as they are, keeps them for the
// widget's frame (which move() goes by) after the window is hidden, and
// places a frame by them.
bool QtFrameIsSensible(const QWidget& window, const QWindow& handle)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const Sides widgetFrame { std::int64_t(inner.left()) - outer.left(), std::int64_t(inner.top()) - outer.top(),
        std::int64_t(outer.right()) - inner.right(), std::int64_t(outer.bottom()) - inner.bottom() };
    const QMargins margins = handle.frameMargins();
    const Sides qtFrame { margins.left(), margins.top(), margins.right(), margins.bottom() };
    return SensibleSides(widgetFrame, handle.screen()) && SensibleSides(qtFrame, handle.screen());
}

}  // namespace

void PlaceFrame(QWidget& window, QPoint topLeft, const QMargins& frame)
{
    // Through the native window too: a move of the widget to where Qt
    // thinks it already is (a new window is at 0,0 for Qt) is dropped, and
    // the manager would place the window itself. The frame's position also
    // tells an X11 manager to keep the frame's corner, not the window's, at
    // that point.
    // The widget first: Qt maps a window where the widget was last moved,
    // and a position other than the native window's would be sent again as
    // the client area's.
    const QWindow* made = window.windowHandle();
    if (!made || QtFrameIsSensible(window, *made)) {
        window.move(topLeft);
        window.winId();
        if (QWindow* handle = window.windowHandle())
            handle->setFramePosition(topLeft);
        return;
    }
    QWindow* handle = window.windowHandle();
    // The window itself, inside the frame it was found to have: no
    // position that goes by Qt's frame.
    const QPoint inside = topLeft + QPoint(frame.left(), frame.top());
    window.setGeometry(QRect(inside, window.size()));
    handle->setPosition(inside);
}

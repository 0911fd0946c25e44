#include "Announcements.h"

#include "ReaderActivation.h"

#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// How long after the press's release an announcement is sent, in ms.
constexpr int kAnnouncementDelayMs = 30;

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

// Announces its window's description when the window is first activated,
// then goes.
class FirstActivationDescription final : public QObject {
public:
    explicit FirstActivationDescription(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::WindowActivate) {
            AnnounceToScreenReader(window_, window_.accessibleDescription());
            window_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

#else

constexpr const char* kAnnouncementName = "zeitquellAnnouncement";

// A notification that belongs to its window and is nowhere on the screen:
// it is in no list of the window's children, so a reader's review of the
// window never meets it.
class AccessibleAnnouncement final : public QAccessibleObject {
public:
    AccessibleAnnouncement(QObject* object, QWidget* window)
        : QAccessibleObject(object)
        , window_(window)
    {
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? words : QString(); }

    QString words;

private:
    QWidget* window_;
};

AccessibleAnnouncement* Announcement(QWidget& window)
{
    auto* object = window.findChild<QObject*>(QString::fromLatin1(kAnnouncementName), Qt::FindDirectChildrenOnly);
    if (!object) {
        object = new QObject(&window);
        object->setObjectName(QString::fromLatin1(kAnnouncementName));
        // Qt deletes the interface with its object.
        QAccessible::registerAccessibleInterface(new AccessibleAnnouncement(object, &window));
    }
    return static_cast<AccessibleAnnouncement*>(QAccessible::queryAccessibleInterface(object));
}

#endif

// The words for window's screen reader, said kAnnouncementDelayMs after
// the latest request: Orca 43 stops all speech at every press of a mouse
// button, and a short click's stop can reach it after words sent at the
// release and swallow them; sent a little later, they come after that
// stop. Requests in quick succession share the one timer, and only the
// latest words are said: a reader could not say the others in time.
class PendingAnnouncement final : public QObject {
public:
    static constexpr const char* kName = "zeitquellPendingAnnouncement";

    explicit PendingAnnouncement(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        setObjectName(QString::fromLatin1(kName));
        timer_->setSingleShot(true);
        timer_->setInterval(kAnnouncementDelayMs);
        connect(timer_, &QTimer::timeout, this, &PendingAnnouncement::Say);
    }

    void Request(const QString& words)
    {
        words_ = words;
        timer_->start();
    }

private:
    void Say()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent announcement(&window_, words_);
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
        QAccessible::updateAccessibility(&announcement);
#else
        AccessibleAnnouncement* announcement = Announcement(window_);
        announcement->words = words_;
        QAccessibleEvent named(announcement, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
#endif
    }

    QWidget& window_;
    QTimer* timer_ = new QTimer(this);
    QString words_;
};

}  // namespace

void DescribeWindow(QWidget& window, const QString& description)
{
    window.setAccessibleDescription(description);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    new FirstActivationDescription(window);
#endif
}

void AnnounceToScreenReader(QWidget& window, const QString& words)
{
    // Nobody listens: no timer, nothing sent (a flood of splits would pile
    // timers up in Qt's list). Before Qt 6.8 the notification still takes
    // the words, for a reader that looks later.
    if (!ReaderListens()) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        Announcement(window)->words = words;
#endif
        return;
    }
    auto* pending = static_cast<PendingAnnouncement*>(
        window.findChild<QObject*>(QString::fromLatin1(PendingAnnouncement::kName), Qt::FindDirectChildrenOnly));
    if (!pending)
        pending = new PendingAnnouncement(window);
    pending->Request(words);
}

void TellReaderListEmptied(QAbstractItemView& list, const QString& emptyDescription)
{
    list.setCurrentIndex(QModelIndex());
    list.setAccessibleDescription(emptyDescription);
    QObject::connect(
        list.model(), &QAbstractItemModel::rowsInserted, &list,
        [view = &list]() { view->setAccessibleDescription(QString()); }, Qt::SingleShotConnection);
    // An inactive window's focus is told when the window is activated.
    if (list.hasFocus()) {
        QAccessibleEvent focus(&list, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

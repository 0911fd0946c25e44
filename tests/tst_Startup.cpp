/*
 * Runs RunZeitquell and RunGuarded inside the test program, with a fake counter, and checks the
 * error boxes, the windows and the exit code. RunZeitquell blocks until its event loop ends, so a
 * test queues its steps first; they run inside that loop, press controls, answer boxes and close
 * the main window. What they see is kept in locals and compared after the return. The application
 * object is made once, in main(), and shared by the tests, after HOME has been pointed at an empty
 * folder.
 */
#include "Controls.h"
#include "EventLoopHelpers.h"
#include "FakeCounter.h"
#include "MouseEvents.h"
#include "app/Startup.h"
#include "app/ZeitquellApplication.h"
#include "controls/TOutButton/TOutButton.h"
#include "ui/List/TProtForm.h"
#include "ui/main_window/TMainForm.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// Throws from its event handler, as a failing slot would.
class Faulty final : public QObject {
public:
    // Only QEvent::User throws; other events take the normal path through QObject.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Datei nicht gefunden");
        return QObject::event(event);
    }
};

// Hidden windows are found too, since Qt lists them among the top-level widgets: a test can thus
// reach the protocol window before it is shown. Gives nullptr if no window is a T.
template <typename T>
T* FindTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget))
            return found;
    return nullptr;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exceptionInHandlerIsShownAndLoopGoesOn();
    void errorInAButtonsHandlerIsShownAndTheWatchGoesOn();
    void normalCloseReturnsZero();
    void missingCounterReturnsOne();
    void errorInCreationIsShownAndStartupGoesOn();
    void exceptionEscapingStartupIsShownAndReturnsOne();
    void saveDialogKeepsNoSettings();
};

void TestStartup::exceptionInHandlerIsShownAndLoopGoesOn()
{
#if defined(__arm__) && !defined(__aarch64__)
    QSKIP("On 32-bit ARM an exception cannot unwind through Qt's frames, which carry no unwind tables "
          "there: the windows' handlers show their own (errorInAButtonsHandlerIsShownAndTheWatchGoesOn)");
#endif
    Faulty faulty;
    QString text;
    QString title;
    // Set up before exec(), which does not return until the box has been answered and the loop
    // told to exit.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        text = box->text();
        title = box->windowTitle();
        box->accept();
        // The loop is still there to run this.
        QTimer::singleShot(0, qApp, []() { QCoreApplication::exit(7); });
    });
    // Posted, not sent, so that the throw happens while exec() delivers the event. Qt deletes a
    // posted event, hence the new.
    QCoreApplication::postEvent(&faulty, new QEvent(QEvent::User));
    LoopGuard guard;
    QCOMPARE(QCoreApplication::exec(), 7);
    // The thrown text has no full stop; the box adds one.
    QCOMPARE(text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(title, QStringLiteral("Zeitquell 1:100"));
}

void TestStartup::errorInAButtonsHandlerIsShownAndTheWatchGoesOn()
{
    // Thrown in a window's own handler: shown from there, on every
    // architecture, and the next press works.
    FakeCounter counter;
    QString text;
    // Both flags begin at the value that fails the test, so steps that never ran cannot pass.
    bool stoppableAfterFailure = true;
    bool stoppableAfterStart = false;
    QTimer::singleShot(0, qApp, [&]() {
        auto* main = FindTopLevel<TMainForm>();
        QVERIFY(main);
        // Set up before the click, because the error box comes up from within the click's handler.
        WhenModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            box->accept();
        });
        // With the counter throwing, Start fails and Stop must stay disabled; once it works again,
        // the same button starts the watch.
        counter.counterThrows = true;
        mouse::Click(Control<TOutButton>(*main, "Start"));
        stoppableAfterFailure = Control<TOutButton>(*main, "Stop")->isEnabled();
        counter.counterThrows = false;
        mouse::Click(Control<TOutButton>(*main, "Start"));
        stoppableAfterStart = Control<TOutButton>(*main, "Stop")->isEnabled();
        main->close();
    });
    LoopGuard guard;
    QCOMPARE(RunZeitquell(counter, counter), 0);
    QCOMPARE(text, QStringLiteral("Zähler gestört."));
    QVERIFY(!stoppableAfterFailure);
    QVERIFY(stoppableAfterStart);
}

void TestStartup::normalCloseReturnsZero()
{
    FakeCounter counter;
    bool sawWindows = false;
    QTimer::singleShot(0, qApp, [&sawWindows]() {
        auto* main = FindTopLevel<TMainForm>();
        auto* protocol = FindTopLevel<TProtForm>();
        // The protocol window must exist by now but still be hidden.
        sawWindows = main && main->isVisible() && protocol && !protocol->isVisible();
        if (!main)
            return;
        // German library texts: the translation was loaded before any window.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        // Triggered before the close, so that closing the main window must end the run with the
        // protocol window in use as well.
        Control<QAction>(*main, "Protokoll")->trigger();
        main->close();
    });
    LoopGuard guard;
    QCOMPARE(RunZeitquell(counter, counter), 0);
    QVERIFY(sawWindows);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("de.zeitquell.Zeitquell"));
    QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
}

void TestStartup::missingCounterReturnsOne()
{
    FakeCounter missing;
    missing.frequencyAvailable = false;
    bool shown = false;
    WhenModal([&shown](QWidget* modal) {
        // A dialog of another kind leaves shown false but is still accepted below, so the test
        // fails instead of waiting on it.
        shown = qobject_cast<QMessageBox*>(modal) != nullptr;
        qobject_cast<QDialog*>(modal)->accept();
    });
    LoopGuard guard;
    // No step closes a main window here: the run must end by itself once the box is accepted.
    QCOMPARE(RunZeitquell(missing, missing), 1);
    QVERIFY(shown);
}

void TestStartup::errorInCreationIsShownAndStartupGoesOn()
{
    // Both the main window's and the info box's creation ask the counter.
    FakeCounter failing;
    failing.frequencyThrows = true;
    QStringList shown;
    bool mainShown = false;
    // Two boxes come one after the other, then the main window. A repeating timer handles all
    // three, as it also fires inside the loops of the boxes.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&]() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
            return;
        }
        auto* main = FindTopLevel<TMainForm>();
        // Closing waits for both boxes; an earlier close could end the run before the second error
        // was seen.
        if (main && main->isVisible() && shown.size() == 2) {
            mainShown = true;
            main->close();
        }
    });
    poll.start(10);
    LoopGuard guard;
    // The clock could not be started: a failure, at the end of a normal run.
    QCOMPARE(RunZeitquell(failing, failing), 1);
    QCOMPARE(shown, (QStringList { QStringLiteral("Zähler gestört."), QStringLiteral("Zähler gestört.") }));
    QVERIFY(mainShown);
}

void TestStartup::exceptionEscapingStartupIsShownAndReturnsOne()
{
    QString text;
    WhenModal([&text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        box->accept();
    });
    // The return type is spelled out because a body that only throws would be deduced as void, and
    // RunGuarded's result is an exit code.
    const int result = RunGuarded([]() -> int { throw std::runtime_error("Kein Speicher"); });
    QCOMPARE(result, 1);
    QCOMPARE(text, QStringLiteral("Kein Speicher."));
}

void TestStartup::saveDialogKeepsNoSettings()
{
    // Qt's dialog writes its settings when it goes, with the windows at the end.
    FakeCounter counter;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QString openedIn;
    QTimer::singleShot(0, qApp, [&]() {
        auto* main = FindTopLevel<TMainForm>();
        auto* protocol = FindTopLevel<TProtForm>();
        QVERIFY(main && protocol);
        Control<QAction>(*main, "Protokoll")->trigger();
        // Set up before the click on Save, which opens the dialog.
        WhenModal<QFileDialog>([&, main](QFileDialog* dialog) {
            openedIn = dialog->directory().absolutePath();
            // A folder visited, as a user would before giving up.
            dialog->setDirectory(elsewhere.path());
            dialog->reject();
            // Queued, so that the window closes after the rejected dialog has had the chance to
            // return to the Save handler.
            QTimer::singleShot(0, main, &QWidget::close);
        });
        mouse::Click(Control<TOutButton>(*protocol, "Save"), QPoint(5, 5));
    });
    LoopGuard guard;
    QCOMPARE(RunZeitquell(counter, counter), 0);
    QCOMPARE(openedIn, QDir::currentPath());
    const QDir home(qEnvironmentVariable("HOME"));
    // Hidden is needed because settings folders such as .config start with a dot; without it they
    // would be missed. The home is shared, so a file left by an earlier test fails here too.
    const QStringList written = home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("written to HOME: ") + written.join(QStringLiteral(", "))));
}

// Written out instead of using QTEST_MAIN, because the environment must be changed before the
// application object exists.
int main(int argc, char** argv)
{
    // A home of the test's own, empty, where Qt would keep its settings.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    // If set, this would take the place of .config under HOME, and settings would land where the
    // test does not look.
    qunsetenv("XDG_CONFIG_HOME");
    // Made after home and so destroyed before it: the folder is still there while the application
    // object goes.
    ZeitquellApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Startup.moc"

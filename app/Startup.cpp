#include "Startup.h"

#include "Endings.h"

#include "controls/Accessibility/AccessibleInterfaces.h"
#include "ui/ExceptionDisplay.h"
#include "ui/ProgramWindows.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <chrono>
#include <csignal>

namespace {

// How long a save may go on once the session ends the program: session
// managers send SIGKILL a few seconds after SIGTERM, and putting the old
// content back takes its time too.
constexpr std::chrono::milliseconds kSaveGraceAtEnding(1000);

}  // namespace

void PrepareDisplayConnection()
{
    // The display changes a few small cells a hundred times a second. Through
    // shared memory, Qt waits for a round trip to the X server before every
    // such repaint; sending the few pixels down the socket costs a fraction
    // of that and a third of the wake-ups.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void KeepNoSettings()
{
    // Qt's file dialog writes its history, the last folder and its column
    // widths into the user's QtProject.conf when it goes, and no option
    // stops it. The program keeps nothing, and where a user saved is not
    // its to record: the user's own settings of Qt are looked for below a
    // file, where no folder can ever be made, so they are neither read nor
    // written, whoever runs the program (root cannot make that folder either).
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

int RunZeitquell(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock)
{
    KeepNoSettings();
    // A file size limit (ulimit -f) would end the program in the middle of
    // a save, and the protocol with it; ignored, the save fails and says why.
    std::signal(SIGXFSZ, SIG_IGN);
    // A display that goes away while the program writes to it would end the
    // program by SIGPIPE, a save with it. Ignored, the write fails, and Qt
    // ends the program through exit(), which lets the save finish first.
    std::signal(SIGPIPE, SIG_IGN);

    // The task bar shows the main window's title. The application's display
    // name stays unset: Qt would append it to every other window's title.
    QApplication::setApplicationName(QStringLiteral("zeitquell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.zeitquell.Zeitquell"));

    // Qt's own dialogs and buttons speak German, whatever the locale, and
    // numbers, sizes and dates are written the German way.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslation);

    InstallAccessibility();

    ProgramWindows windows(counter, eventClock);
    // A logout, Ctrl+C or a lost display during a save: the save finishes,
    // or, where it would outlast what a session gives before it kills the
    // program, stops and puts the old content back.
    const Endings endings([&windows](const std::function<bool()>& hurry) {
        windows.protocol.FinishSaveBeforeEnding(kSaveGraceAtEnding, hurry);
    });
    windows.ShowMain();
    const int result = QApplication::exec();
    QCoreApplication::removeTranslator(&qtTranslation);
    // Ending because the counter is missing is a failure, not a normal close.
    return windows.main.ClockAvailable() ? result : 1;
}

int RunGuarded(const std::function<int()>& startup)
{
    return ShowingErrors(startup, 1);
}

#include "ZeitquellApplication.h"

#include "core/KernelCounter.h"
#include "ui/ExceptionDisplay.h"
#include "ui/Info/TInfoBox.h"
#include "ui/List/TProtForm.h"
#include "ui/main_window/TMainForm.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

int main(int argc, char** argv)
{
    ZeitquellApplication app(argc, argv);
    try {
        // The task bar shows the main window's title. The application's
        // display name stays unset: Qt would append it to every window title.
        ZeitquellApplication::setApplicationName(QStringLiteral("zeitquell"));
        ZeitquellApplication::setDesktopFileName(QStringLiteral("de.zeitquell.Zeitquell"));

        // Qt's own dialogs and buttons speak German, whatever the locale.
        QTranslator qtTranslation;
        if (qtTranslation.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            ZeitquellApplication::installTranslator(&qtTranslation);

        zeitquell::KernelCounter counter;
        TMainForm mainForm(counter);
        TProtForm protForm;
        TInfoBox infoBox(counter);
        mainForm.ProtForm = &protForm;
        mainForm.InfoBox = &infoBox;

        mainForm.show();
        const int result = ZeitquellApplication::exec();
        // Ending because the counter is missing is a failure, not a normal close.
        return mainForm.ClockAvailable() ? result : 1;
    } catch (const std::exception& error) {
        ShowException(error);
        return 1;
    }
}

// The session bus is connected on a thread of its own while the application
// object is made: the program's main thread must stay Qt's main thread. Qt
// takes the first thread that asks for its thread data for the main thread,
// as long as that thread runs; so the test holds the other thread in its
// connection, at a bus that takes the connection and never answers, while
// the application object is made. Its own main(): the order of start-up is
// what is tested.
#include "app/Startup.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool toldNotMainThread = false;

void Listen(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (message.contains(QLatin1String("main() thread")))
        toldNotMainThread = true;
}

int Fail(const char* why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(Listen);
    const QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("bus")));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (!folder.isValid() || size_t(path.size()) >= sizeof(address.sun_path))
        return Fail("no folder for the socket");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bus < 0 || bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(bus, 1) != 0)
        return Fail("cannot listen as a bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");

    PrepareDisplayConnection();
    std::thread sessionBus = ConnectSessionBusAhead();
    if (!sessionBus.joinable())
        return Fail("the bus was not connected ahead");
    // Connecting: the other thread has asked Qt for its thread data by now,
    // and waits for an answer that does not come.
    pollfd waiting { bus, POLLIN, 0 };
    if (poll(&waiting, 1, 10'000) != 1)
        return Fail("the connection to the bus did not begin");
    const int connection = accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return Fail("cannot take the connection");

    int result = 0;
    {
        QApplication app(argc, argv);
        if (toldNotMainThread)
            result = Fail("Qt took the thread that connects to the bus for the main thread");
    }
    // The bus goes away: the connection fails, and the thread ends.
    close(connection);
    close(bus);
    sessionBus.join();
    if (result == 0)
        std::puts("PASS: the main thread stayed Qt's while the bus was connected beside it");
    return result;
}

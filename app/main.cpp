#include "Startup.h"
#include "ZeitquellApplication.h"

#include "core/KernelCounter.h"

int main(int argc, char** argv)
{
    // The display changes a few small cells a hundred times a second. Through
    // shared memory, Qt waits for a round trip to the X server before every
    // such repaint; sending the few pixels down the socket costs a fraction
    // of that and a third of the wake-ups.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    ZeitquellApplication app(argc, argv);
    zeitquell::KernelCounter counter;
    return RunGuarded([&counter]() { return RunZeitquell(counter); });
}

#include "Startup.h"
#include "ZeitquellApplication.h"

#include "core/KernelCounter.h"
#include "core/KernelEventClock.h"

int main(int argc, char** argv)
{
    PrepareDisplayConnection();
    std::thread sessionBus = ConnectSessionBusAhead();
    ZeitquellApplication app(argc, argv);
    if (sessionBus.joinable())
        sessionBus.join();
    zeitquell::KernelCounter counter;
    zeitquell::KernelEventClock eventClock;
    return RunGuarded([&counter, &eventClock]() { return RunZeitquell(counter, eventClock); });
}

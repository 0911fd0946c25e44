/*
 * Creates what RunZeitquell borrows, then runs it guarded.
 */
#include "Startup.h"
#include "ZeitquellApplication.h"

#include "core/KernelCounter.h"
#include "core/KernelEventClock.h"

int main(int argc, char** argv)
{
    // Must precede app, whose construction connects to the display and reads the environment.
    PrepareDisplayConnection();
    ZeitquellApplication app(argc, argv);
    zeitquell::KernelCounter counter;
    zeitquell::KernelEventClock eventClock;
    return RunGuarded([&counter, &eventClock]() { return RunZeitquell(counter, eventClock); });
}

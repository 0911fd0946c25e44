#include "Startup.h"
#include "ZeitquellApplication.h"

#include "core/KernelCounter.h"

int main(int argc, char** argv)
{
    PrepareDisplayConnection();
    ZeitquellApplication app(argc, argv);
    zeitquell::KernelCounter counter;
    return RunGuarded([&counter]() { return RunZeitquell(counter); });
}

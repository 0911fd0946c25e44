#include "ProgramWindows.h"

ProgramWindows::ProgramWindows(zeitquell::CounterSource& counter)
    : main(counter)
    , info(counter)
{
    main.ProtForm = &protocol;
    main.InfoBox = &info;
    // The same picture, decoded once.
    protocol.setWindowIcon(main.windowIcon());
}

#include "ProgramWindows.h"

ProgramWindows::ProgramWindows(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock)
    : main(counter, eventClock)
    , info(counter)
{
    main.ProtForm = &protocol;
    main.InfoBox = &info;
    // The same picture, decoded once.
    protocol.setWindowIcon(main.windowIcon());
}

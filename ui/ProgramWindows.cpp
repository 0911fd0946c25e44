#include "ProgramWindows.h"

ProgramWindows::ProgramWindows(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock)
    : main(counter, eventClock)
    , info(counter)
{
    // Direct: each line is in the store before the next one is written.
    QObject::connect(&main, &TMainForm::ProtocolLineWritten, &protocol, &TProtForm::AppendLine, Qt::DirectConnection);
    QObject::connect(&main, &TMainForm::ProtocolRequested, &protocol, &TProtForm::ShowOrRaise);
    QObject::connect(&main, &TMainForm::InfoRequested, &info, &TInfoBox::exec);
    // The same picture, decoded once.
    protocol.setWindowIcon(main.windowIcon());
}

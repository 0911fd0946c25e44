#include "ProgramWindows.h"

#include "ExceptionDisplay.h"

#include <QCloseEvent>

ProgramWindows::ProgramWindows(
    zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock, ProtocolSaving::Saver saver)
    : main(counter, eventClock)
    , protocol(nullptr, std::move(saver))
    , counter_(counter)
{
    // Direct: each line is in the store before the next one is written.
    QObject::connect(&main, &TMainForm::ProtocolEntryWritten, &protocol, Guarded(&protocol, &TProtForm::AppendEntry),
        Qt::DirectConnection);
    QObject::connect(&main, &TMainForm::ProtocolRequested, &protocol, Guarded(&protocol, &TProtForm::ShowOrRaise));
    QObject::connect(&main, &TMainForm::InfoRequested, &main, Guarded(this, &ProgramWindows::ShowInfo));
    // No quit loses a save: not one on its way, nor a dialog with a name typed.
    QObject::connect(
        &main, &TMainForm::Closing, &protocol, Guarded(&protocol, &TProtForm::HoldClose), Qt::DirectConnection);
    QObject::connect(&protocol, &TProtForm::HeldCloseMayGoOn, &main, Guarded(&main, &TMainForm::CloseAfterHeldSave));
    // The same picture, decoded once.
    protocol.setWindowIcon(main.windowIcon());
}

void ProgramWindows::ShowMain()
{
    main.show();
    Info();
}

void ProgramWindows::ShowInfo()
{
    Info().exec();
}

TInfoBox& ProgramWindows::Info()
{
    // The box belongs to the window it blocks: a compositor keeps it above
    // that window, not wherever it likes.
    if (!info_)
        info_ = std::make_unique<TInfoBox>(counter_, &main);
    return *info_;
}

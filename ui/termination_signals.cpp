// Termination signals: a save's named new file goes before the program does.
#include "ui/termination_signals.h"

#include <signal.h>

#include "core/io/results_file_writer.h"

namespace {

void OnTerminationSignal(int signal)
{
    quarnel::RemovePendingSaveFiles();
    // The handler was reset on entry, and the signal stays blocked until it
    // returns: then it is delivered again and ends the program, exit status
    // and all, as it would have without us.
    ::raise(signal);
}

}  // namespace

void EndSavesCleanlyOnTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

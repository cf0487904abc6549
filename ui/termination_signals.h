// What SIGINT, SIGTERM and SIGHUP do to the windowed program (a desktop
// logging out, a Ctrl+C in the terminal that started it).
#pragma once

// From here on, each of those signals first removes the named new file of a
// save in progress, so that an interrupted save leaves nothing beside the
// file it was replacing, then ends the program as the signal would have.
void EndSavesCleanlyOnTerminationSignals();

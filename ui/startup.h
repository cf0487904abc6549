// The program's start-up: the windows in their order, the title and icon,
// the message loop, and what happens to an exception that escapes them.
#pragma once

#include <QStringList>
#include <functional>

// Runs start-up with the windows `createForms` makes (the first becomes the
// main window): initialises a new application object, creates the windows,
// sets the title "Quarnel", gives the main window the title as caption and
// the application icon, and runs the message loop until the main window
// closes. An exception escaping any of this is shown in the exception dialog.
// Returns 0, the exit code, in every case; the windows are gone on return.
[[nodiscard]] int RunApplication(const std::function<void()>& createForms);

// RunApplication with the program's windows: Form1 to Form5 in that order.
[[nodiscard]] int StartUp();

// StartUp with `files` (file A, then file B, at most two) put into the main
// window's path fields as they are, once it exists. Nothing is searched.
[[nodiscard]] int StartUpWithFiles(const QStringList& files);

struct StartArguments;
// StartUpWithFiles with the arguments' files; with --compare the compare
// window then opens on the first two, in front of the main window, at the
// arguments' offset if any.
[[nodiscard]] int StartUpWithArguments(const StartArguments& arguments);

// The whole program: the command line (the help before anything else, then
// what Qt leaves of the arguments before "--", and those after it), Qt's
// application object, then StartUpWithArguments. Returns 2 for an unknown
// option, 0 after the help.
[[nodiscard]] int RunQuarnel(int argc, char** argv);

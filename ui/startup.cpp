// The program's start-up, from the first window to the exit code.
#include "ui/startup.h"

#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "ui/app.h"
#include "ui/compare/compare.h"
#include "ui/exceptions.h"
#include "ui/guarded_application.h"
#include "ui/main.h"
#include "ui/res.h"
#include "ui/start_arguments.h"
#include "ui/termination_signals.h"
#include "ui/track/track.h"
#include "ui/ver.h"

namespace {

// The command line's files, file A then file B, into the main window as typed.
void PutInPathFields(const QStringList& files)
{
    if (files.size() > 0) Form1->Edit1->setText(files[0]);
    if (files.size() > 1) Form1->Edit2->setText(files[1]);
}

}  // namespace

int RunApplication(const std::function<void()>& createForms)
{
    TApplication application;
    try {
        application.Initialize();
        createForms();
        application.SetTitle(QStringLiteral("Quarnel"));
        // The main window's form holds no caption: it has none until here.
        if (QWidget* main = application.MainForm()) {
            main->setWindowTitle(application.Title());
            main->setWindowIcon(application.Icon());
        }
        application.Run();
    } catch (const std::exception&) {
        // Wider than the form library's own base class: a std::bad_alloc at
        // start-up is better shown than left to end the process unexplained.
        application.HandleException(std::current_exception());
    }
    return 0;
}

int StartUp()
{
    return StartUpWithFiles({});
}

int StartUpWithFiles(const QStringList& files)
{
    StartArguments arguments;
    arguments.files = files;
    return StartUpWithArguments(arguments);
}

int StartUpWithArguments(const StartArguments& arguments)
{
    return RunApplication([&arguments] {
        Application->CreateForm(Form1);
        PutInPathFields(arguments.files);
        Application->CreateForm(Form2);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Application->CreateForm(Form5);
        if (arguments.compare && arguments.files.size() >= 2) {
            // Once the message loop runs, the main window is up: the compare
            // window opens in front of it.
            QTimer::singleShot(0, Form5, [files = arguments.files, offset = arguments.offset] {
                ShowCompareWindow(files[0], files[1], offset);
            });
        }
        if (!arguments.workspace.isEmpty()) {
            // In front of the main window, as the compare window is; a file
            // that is no workspace is told there.
            QTimer::singleShot(0, Form4, [path = arguments.workspace] {
                ShowTrackWindow();
                std::ignore = Form4->OpenWorkspace(path);
            });
        }
    });
}

int RunQuarnel(int argc, char** argv)
{
    // The help needs no display: it is answered before Qt looks for one.
    if (const StartArguments early = ParseStartArguments(argc, argv); early.exitStatus == 0) {
        std::cout << early.output << std::flush;
        return 0;
    }
    EndSavesCleanlyOnTerminationSignals();
    // Qt takes its options wherever they stand, past "--" too, so it is shown
    // only the arguments before "--": a file named "-reverse" after it stays
    // a file. Qt keeps `qtArgv` for the application's life.
    char** const optionsEnd = std::find_if(argv + std::min(argc, 1), argv + argc,
                                           [](const char* arg) { return std::string_view(arg) == "--"; });
    std::vector<char*> qtArgv(argv, optionsEnd);
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(optionsEnd - argv);
    GuardedApplication qtApplication(qtArgc, qtArgv.data());
    // What Qt left of its part, then "--" and the files after it.
    std::vector<const char*> rest(qtArgv.begin(), qtArgv.begin() + qtArgc);
    rest.insert(rest.end(), optionsEnd, argv + argc);
    const StartArguments arguments = ParseStartArguments(static_cast<int>(rest.size()), rest.data());
    std::cout << arguments.output << std::flush;
    std::cerr << arguments.error << std::flush;
    if (arguments.exitStatus) return *arguments.exitStatus;
    return StartUpWithArguments(arguments);
}

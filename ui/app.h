// The application object and the window variables: the thin stand-in for the
// form library's application that every window reaches the shell through.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/base/progress_tracker.h"
#include "ui/widgets/form_fonts.h"
#include "ui/widgets/progress_save.h"

class QTemporaryDir;
class QTranslator;
namespace quarnel {
class DefaultSearcherScope;
class MessageSink;
class SearchProgress;
}  // namespace quarnel
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

// The windows, each set once at start-up before its construction runs
// and alive until the program ends. Null until then, and again once the
// application object that owns them is gone.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm4* Form4;
extern TForm5* Form5;

class TApplication;
// The one application object; null before start-up and after it ends.
extern TApplication* Application;

// Owns the program's windows and holds what the whole program shares: the
// title, the icon, the message box and the exception dialog. Qt's own
// application object (a GuardedApplication) must exist first.
class TApplication {
public:
    // Becomes `Application`; loads the icon and sets the default title.
    TApplication();
    // Destroys the windows, newest first, and nulls their variables.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Prepares the program-wide settings: the MS font names mapped to the IPA
    // fonts, the form font as default, Qt's Japanese texts, the default
    // searcher (telling failures through SearchMessages() and reporting to
    // Progress()), the rule that only the
    // main window's closing ends the program, and a settings folder of its own
    // that goes with the application object.
    void Initialize();

    // The core's failures, told in the application message box and nothing
    // else; from any thread: a thread other than the user interface's waits
    // until the box has been dismissed. The tracking window's searches tell
    // theirs here.
    [[nodiscard]] quarnel::MessageSink& Messages();
    // The same box for the default searcher, which fills the results
    // window's report: before a message shows, that report tells its view
    // (Memo1) to take in the lines found so far, so that the window under
    // the box shows them.
    [[nodiscard]] quarnel::MessageSink& SearchMessages();

    // The progress and cancel of the main window's search and the results
    // window's save: the default searcher reports to it, the progress runner
    // watches it. The tracking window has a tracker of its own.
    [[nodiscard]] quarnel::ProgressTracker& Progress();
    // What the results window's save tells after each block: Progress()
    // itself, unless a test set a hook of its own (alive while set; null
    // takes it away), which must pass on to Progress().
    [[nodiscard]] quarnel::SearchProgress& ProgressHook();
    void SetProgressHook(quarnel::SearchProgress* hook);

    // Creates a window of class T, owned by the application and hidden. The
    // variable points at the window before T's constructor runs, so the
    // window's creation code can reach itself through it. The first window
    // created becomes the main window. If the constructor throws, the
    // variable is null again and the exception goes on.
    template <class T>
    void CreateForm(T*& variable);

    // The first window CreateForm made, or null.
    [[nodiscard]] QWidget* MainForm() const;
    // The windows in the order they were created.
    [[nodiscard]] std::vector<QWidget*> Forms() const;

    // The application title ("Quarnel" once start-up has set it; the
    // program file's name before).
    [[nodiscard]] QString Title() const;
    void SetTitle(const QString& title);

    // The application icon, loaded from the resource "MAINICON".
    [[nodiscard]] QIcon Icon() const;

    // Shows the main window and dispatches events until Terminate().
    void Run();
    // Ends Run(); called when the main window closes. Long work under way
    // is cancelled: Progress()'s at once, any other tracker's by the progress
    // runner, whose wait ends with the application's.
    void Terminate();
    [[nodiscard]] bool Terminated() const;

    // The application message box: `text`, one OK button, no icon, the fixed
    // default caption, modal to the whole application. Returns when dismissed;
    // the previously active window is active again.
    void MessageBox(const QString& text);

    // The exception dialog: the message, the title as caption, an error icon
    // and OK; modal to the whole application.
    void ShowException(const std::exception& error);
    // Shows `error` unless it is an EAbort; for exceptions that escape an
    // event handler.
    void HandleException(const std::exception_ptr& error);

private:
    struct OwnedForm {
        std::unique_ptr<QWidget> window;
        std::function<void()> forget;  // nulls the window's variable
    };

    std::vector<OwnedForm> m_forms;
    QString m_title;
    QIcon m_icon;
    bool m_terminated = false;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    struct Sink;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<Sink> m_searchSink;
    quarnel::ProgressTracker m_progress;
    quarnel::SearchProgress* m_progressHook = nullptr;
    std::unique_ptr<quarnel::DefaultSearcherScope> m_searcher;
};

// Tells how a window's save ended in the program's words (保存を中止しました。
// for a stop, unless the program is ending; ﾌｧｲﾙが保存できません。 for a
// failure); returns 0 when it saved, else 1.
int TellSaveEnd(SaveEnd end);

template <class T>
void TApplication::CreateForm(T*& variable)
{
    m_forms.reserve(m_forms.size() + 1);  // nothing can fail after construction
    // Storage first, so the variable can point at the window while it is built.
    void* storage = ::operator new(sizeof(T));
    variable = static_cast<T*>(storage);
    try {
        variable = ::new (storage) T(nullptr);
    } catch (...) {
        variable = nullptr;
        ::operator delete(storage);
        throw;
    }
    m_forms.push_back({std::unique_ptr<QWidget>(variable), [&variable] { variable = nullptr; }});
}

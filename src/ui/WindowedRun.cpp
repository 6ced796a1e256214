#include "WindowedRun.h"

#include "GuiPrompter.h"
#include "MainWindow.h"
#include "ProgramPicture.h"
#include "SplashWindow.h"

#include "shell/Prompter.h"

#include <QApplication>

#include <memory>

namespace storemill::ui {

int RunWithWindows(int& argc, char** argv, const QString& commandLine, const WindowedStart& start) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    GuiPrompter prompter;
    shell::SetPrompter(&prompter);
    shell::SetCommandLine(commandLine);

    std::unique_ptr<MainWindow> window;
    shell::StartupHooks hooks = start.hooks;
    // Messages of start-up show over the splash while it is up.
    std::unique_ptr<QWidget> splash;
    hooks.showSplash = [&] {
        splash = ShowSplash();
        prompter.SetParent(splash.get());
    };
    hooks.closeSplash = [&] { splash.reset(); };
    hooks.loadCatalog = [&] {
        if (start.hooks.loadCatalog && !start.hooks.loadCatalog())
            return false;
        window = std::make_unique<MainWindow>(start.commands ? start.commands() : shell::AutorunCommands{});
        prompter.SetParent(window.get());
        window->ShowCatalog();
        window->show();
        return true;
    };
    if (!shell::StartApplication(hooks)) {
        shell::SetPrompter(nullptr);
        return 1;
    }
    // Start-up processes pending events at its end, so an autorun may already
    // have run and closed the window before the event loop starts.
    const int status = window && window->AutorunStatus() ? 0 : QApplication::exec();
    const int result = window && window->AutorunStatus() ? *window->AutorunStatus() : status;
    window.reset();
    shell::SetPrompter(nullptr);
    return result;
}

} // namespace storemill::ui

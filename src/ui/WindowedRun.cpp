#include "WindowedRun.h"

#include "GuiPrompter.h"
#include "MainWindow.h"
#include "ProgramPicture.h"
#include "SplashWindow.h"

#include "shell/Prompter.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace storemill::ui {

int RunWithWindows(int& argc, char** argv, const QString& commandLine, const WindowedStart& start) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    // The program ends when the merchant closes the main window, not when
    // the last window goes (a catalog switch hides one window before the next
    // one opens).
    QApplication::setQuitOnLastWindowClosed(false);
    GuiPrompter prompter;
    shell::SetPrompter(&prompter);
    shell::SetCommandLine(commandLine);

    QPointer<MainWindow> window;
    std::optional<int> autorunStatus;
    shell::StartupHooks hooks = start.hooks;
    // Messages of start-up show over the splash while it is up.
    std::unique_ptr<QWidget> splash;
    hooks.showSplash = [&] {
        splash = ShowSplash();
        prompter.SetParent(splash.get());
    };
    hooks.closeSplash = [&] { splash.reset(); };
    std::function<void(const QString&)> switchCatalog;
    hooks.loadCatalog = [&] {
        if (start.hooks.loadCatalog && !start.hooks.loadCatalog())
            return false;
        MainWindowContext context;
        context.document = start.document ? start.document() : nullptr;
        context.commands = start.commands ? start.commands() : shell::AutorunCommands{};
        context.closeCatalog = start.closeCatalog;
        context.switchCatalog = switchCatalog;
        window = new MainWindow(std::move(context));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(window, &MainWindow::Closed, &application, [&] {
            if (window && window->AutorunStatus())
                autorunStatus = window->AutorunStatus();
            QCoreApplication::exit(autorunStatus.value_or(0));
        });
        // The splash goes before the main window shows.
        splash.reset();
        prompter.SetParent(window);
        window->show();
        window->ShowCatalog();
        return true;
    };
    hooks.addFirstCategory = [&] {
        if (window)
            window->AddCategory();
    };
    // A File command replaced the catalog: the old window goes once its
    // command has returned, and start-up opens the next catalog.
    switchCatalog = [&](const QString& path) {
        QTimer::singleShot(0, &application, [&, path, old = window] {
            prompter.SetParent(nullptr);
            delete old;
            if (path.isEmpty() || !shell::RestartApplication(path, hooks))
                QCoreApplication::exit(1);
        });
    };
    if (!shell::StartApplication(hooks)) {
        shell::SetPrompter(nullptr);
        delete window;
        return 1;
    }
    // Start-up processes pending events at its end, so an autorun may already
    // have run and closed the window before the event loop starts.
    const int status = window && window->AutorunStatus() ? *window->AutorunStatus() : QApplication::exec();
    delete window;
    shell::SetPrompter(nullptr);
    return status;
}

} // namespace storemill::ui

#include "Autorun.h"
#include "CommandLine.h"
#include "ui/GuiPrompter.h"
#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

QStringList ArgumentsWithoutProgram(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int RunWithWindows(int argc, char** argv, const QString& commandLine) {
    using namespace storemill;
    QApplication application(argc, argv);
    ui::GuiPrompter prompter;
    shell::SetPrompter(&prompter);
    shell::SetCommandLine(commandLine);

    app::OpenCatalog catalog;
    std::unique_ptr<ui::MainWindow> window;
    shell::StartupHooks hooks = catalog.Hooks();
    hooks.loadCatalog = [&] {
        if (!catalog.Load())
            return false;
        window = std::make_unique<ui::MainWindow>(app::AutorunCommandSet(catalog));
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

} // namespace

int main(int argc, char** argv) {
    using namespace storemill;
    const app::Options options = app::ParseArguments(ArgumentsWithoutProgram(argc, argv));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "storemill: unknown option %s\n\n%s", qPrintable(options.error),
                     qPrintable(app::UsageText()));
        return 2;
    }
    if (options.help) {
        std::printf("%s", qPrintable(app::UsageText()));
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", qPrintable(app::VersionText()));
        return 0;
    }
    if (options.headless || !app::HasDisplay()) {
        QCoreApplication application(argc, argv);
        return app::RunHeadless(options.commandLine);
    }
    return RunWithWindows(argc, argv, options.commandLine);
}

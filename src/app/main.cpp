/*
 * Program entry. It parses the arguments and then answers, in that order, an unknown option (exit
 * 2), --help and --version (exit 0). After that it either runs headless with a QCoreApplication,
 * or gives the command line and catalog hooks to the windowed run.
 */
#include "Autorun.h"
#include "CommandLine.h"
#include "ui/WindowedRun.h"

#include "shell/AppState.h"
#include "shell/Startup.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Skips argv[0] and decodes each argument with the local 8-bit encoding.
QStringList ArgumentsWithoutProgram(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    using namespace storemill;
    const app::Options options = app::ParseArguments(ArgumentsWithoutProgram(argc, argv));
    // The error is checked first, so "--help --bogus" exits with status 2 and prints the usage to
    // standard error.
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
    // catalog must outlive RunWithWindows, because the start hooks and lambdas hold it by
    // reference.
    app::OpenCatalog catalog;
    ui::WindowedStart start;
    start.hooks = catalog.Hooks();
    start.document = [&catalog] { return catalog.Document(); };
    start.closeCatalog = [&catalog] { catalog.Close(); };
    // With a display the autorun shows its runs in the main window's own
    // run windows (no commands given here).
    return ui::RunWithWindows(argc, argv, options.commandLine, start);
}

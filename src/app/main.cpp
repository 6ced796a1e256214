#include "Autorun.h"
#include "CommandLine.h"
#include "ui/WindowedRun.h"

#include "shell/AppState.h"
#include "shell/Startup.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A generation run of a big catalog frees blocks of every size on several
// threads. The C library would otherwise raise its thresholds after each big
// block freed and keep ever more freed memory instead of giving it back: fixed
// thresholds keep the program's memory at what it uses.
void KeepMemoryAtUse() {
#ifdef __GLIBC__
    constexpr int kThreshold = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
    mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

QStringList ArgumentsWithoutProgram(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    using namespace storemill;
    KeepMemoryAtUse();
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
    app::OpenCatalog catalog;
    ui::WindowedStart start;
    start.hooks = catalog.Hooks();
    start.document = [&catalog] { return catalog.Document(); };
    start.closeCatalog = [&catalog] { catalog.Close(); };
    // With a display the autorun shows its runs in the main window's own
    // run windows (no commands given here).
    return ui::RunWithWindows(argc, argv, options.commandLine, start);
}

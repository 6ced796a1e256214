/*
 * Turns the program's arguments into an Options record, decides whether a window system can be
 * reached, and supplies the help and version texts. ParseArguments reads options only up to the
 * first plain argument or "--"; everything after that is kept as one command line for the autorun.
 */
#include "CommandLine.h"

#include "shell/Version.h"

namespace storemill::app {

// Scans in order. An argument that starts with "--" counts as an option only while options have
// not ended. For example, ["--headless", "shop.smc", "--help"] gives headless true and the command
// line "shop.smc --help".
Options ParseArguments(const QStringList& arguments) {
    Options options;
    QStringList rest;
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        if (!optionsEnded && arg.startsWith(QStringLiteral("--"))) {
            // "--" only ends the options. It is not added to the command line.
            if (arg == u"--")
                optionsEnded = true;
            else if (arg == u"--help")
                options.help = true;
            else if (arg == u"--version")
                options.version = true;
            else if (arg == u"--headless")
                options.headless = true;
            else if (options.error.isEmpty())
                options.error = arg;
            continue;
        }
        // The first plain argument ends the options, so any later "--" words are passed on as part
        // of the command line.
        optionsEnded = true;
        rest << arg;
    }
    options.commandLine = rest.join(u' ');
    return options;
}

// Any non-empty QT_QPA_PLATFORM that is neither offscreen nor minimal counts as a display, even
// when DISPLAY and WAYLAND_DISPLAY are unset. A prefix match also catches platform names followed
// by their options.
bool HasDisplay() {
    // The offscreen and minimal platforms draw nowhere: a run under them is unattended.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QStringLiteral("offscreen")) || platform.startsWith(QStringLiteral("minimal")))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !platform.isEmpty();
}

QString UsageText() {
    return QStringLiteral(
        "Usage: storemill [--headless] [CATALOG.smc [generate|publish|genpub]]\n"
        "\n"
        "Keeps a product catalog, generates a web store from it and publishes it over FTP.\n"
        "\n"
        "  CATALOG.smc             open this catalog\n"
        "  CATALOG.smc generate    build the catalog's store, then exit\n"
        "  CATALOG.smc publish     publish the catalog's store to its server, then exit\n"
        "  CATALOG.smc genpub      build, then publish, then exit\n"
        "\n"
        "  --headless              run without windows (also when no display is present):\n"
        "                          messages go to standard error and the activity log\n"
        "  --help                  show this text\n"
        "  --version               show the version\n"
        "\n"
        "Exit status: 0 when all requested work completed without errors, 1 when a step\n"
        "reported an error, 2 for an invalid autorun request.\n"
        "\n"
        "Environment: STOREMILL_HOME sets the program directory (templates, logs, settings).\n");
}

QString VersionText() { return QStringLiteral("storemill ") + QString::fromLatin1(shell::kVersionText); }

} // namespace storemill::app

/*
 * Passes targets to the desktop through a replaceable handler, maps web-page keywords to addresses
 * and computes clamped percentages. ShellOpen uses the handler set by SetShellOpenHandler when
 * there is one, else starts xdg-open detached. OpenMakerWebPage opens through ShellOpen, so a test
 * handler also receives its addresses.
 */
#include "Desktop.h"

#include <QProcess>

#include <algorithm>

namespace storemill::shell {

namespace {

std::function<int(const QString&, const QString&)>& OpenHandler() {
    static std::function<int(const QString&, const QString&)> handler;
    return handler;
}

} // namespace

int ShellOpen(const QString& target, const QString& workingDirectory) {
    if (OpenHandler())
        return OpenHandler()(target, workingDirectory);
    const bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {target}, workingDirectory);
    // Only whether xdg-open started is known, not how it ended; 42 lies above the success
    // threshold of 32 and 2 lies below it.
    return started ? 42 : 2;
}

void SetShellOpenHandler(std::function<int(const QString&, const QString&)> handler) {
    OpenHandler() = std::move(handler);
}

QString OpenMakerWebPage(const QString& keyword) {
    static const QString base = QStringLiteral("https://storemill.example/");
    QString address;
    // Keywords match exactly, case included.
    if (keyword == u"home")
        address = base;
    else if (keyword == u"support")
        address = base + QStringLiteral("support/");
    else if (keyword == u"server config help")
        address = base + QStringLiteral("help/server-configuration/");
    else if (keyword == u"hosting")
        address = base + QStringLiteral("hosting/");
    else if (keyword == u"feedback")
        address = base + QStringLiteral("feedback/");
    if (!address.isEmpty())
        ShellOpen(address, QString());
    return address;
}

int ProgressPercent(int done, int total) {
    if (total <= 0)
        return 0;
    // The 64-bit product cannot overflow: done 30,000,000 of 40,000,000 gives 75. A negative done
    // clamps to 0, and done above total clamps to 100.
    const long long percent = static_cast<long long>(done) * 100 / total;
    return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

} // namespace storemill::shell

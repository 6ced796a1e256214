#include "GenerateCommand.h"

#include "GenerationRun.h"

#include "shell/Progress.h"
#include "shell/Prompter.h"
#include "store/Database.h"

#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace storemill::generate {

namespace {

// One line on a terminal, rewritten in place: the percentage and the status.
// Redrawn at most ten times a second, so that a large store does not spend
// its time writing to the terminal.
class TerminalProgress final : public shell::ProgressObserver {
public:
    TerminalProgress() : m_enabled(isatty(fileno(stderr)) != 0) { m_clock.start(); }

    void Progress(const shell::ProgressState& progress) override {
        if (!m_enabled)
            return;
        if (progress.percent == m_percent && m_drawn && m_clock.elapsed() < 100)
            return;
        m_clock.restart();
        m_percent = progress.percent;
        QString line = QStringLiteral("%1% %2").arg(progress.percent, 3).arg(progress.status);
        if (line.size() > 78)
            line = line.left(75) + QStringLiteral("...");
        std::fprintf(stderr, "\r%-79s", line.toLocal8Bit().constData());
        std::fflush(stderr);
        m_drawn = true;
    }

    // Ends the progress line so that later messages start on a line of their own.
    void Finish() {
        if (m_enabled && m_drawn)
            std::fprintf(stderr, "\r%-79s\r", "");
        m_drawn = false;
    }

private:
    bool m_enabled;
    bool m_drawn = false;
    int m_percent = -1;
    QElapsedTimer m_clock;
};

} // namespace

bool GenerateHtmlCommand(store::CatalogDocument& document) {
    TerminalProgress progress;
    RunResult result;
    try {
        result = GenerateStore(document, &progress);
    } catch (const store::DatabaseError& error) {
        // Only when the catalog cannot be read at all: the run itself reports its own errors.
        progress.Finish();
        shell::ShowMessage(error.Message(), QStringLiteral("Error"), shell::Icon::Warning);
        return false;
    }
    progress.Finish();
    if (!result.started)
        return false;
    const QString summary =
        QStringLiteral("storemill: %1 %2: %3 pages written, %4 up to date, %5 images made, %6 errors.")
            .arg(result.Succeeded() ? QStringLiteral("generated the store in")
                                    : QStringLiteral("generation did not complete for the store in"))
            .arg(result.storeDirectory)
            .arg(result.pagesWritten)
            .arg(result.pagesUpToDate)
            .arg(result.imagesWritten)
            .arg(result.errors);
    std::fprintf(stderr, "%s\n", summary.toLocal8Bit().constData());
    return result.Succeeded();
}

} // namespace storemill::generate

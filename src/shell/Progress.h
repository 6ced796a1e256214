#pragma once

#include "Prompter.h"

#include <QString>

// The one channel through which long runs (generation, preview, publishing)
// talk to whoever started them: a progress window, the terminal of an
// unattended run, or a test.
namespace storemill::shell {

// Where a run stands.
struct ProgressState {
    int counter = 0;
    int total = 0;
    int percent = 0; // at most 100
    QString status;  // the status text as the run wrote it
};

class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    // The run is about to take over: a window puts away what must not stay
    // open during it (the floating image properties, for one).
    virtual void RunStarting() {}
    // Each change of the progress panel.
    virtual void Progress(const ProgressState&) {}
    // Each line the run adds to its activity list.
    virtual void LogLine(const QString&) {}
    // Polled at the run's test points; true stops the run there, as Cancel does.
    virtual bool CancelRequested() { return false; }
    // A question of the run, asked where the run stands; by default through
    // the Prompter in force.
    virtual Answer Ask(const Message& message) { return Prompt().Ask(message); }
};

} // namespace storemill::shell

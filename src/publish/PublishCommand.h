#pragma once

#include <QString>

#include <functional>

namespace storemill::store {
class Preferences;
}

// The Remote Publish command: its questions and checks, the run, and the
// texts of the completion report. The windows (publish window, report) show
// what these functions decide.
namespace storemill::publish {

enum class PublishStart {
    Run,             // go on: show the publish window / run the session
    Stop,            // a check failed or the user declined; nothing to do
    Cancelled,       // Cancel to the first question: the main window re-runs its activation
    OpenPreferences, // the preferences were never set up and the user wants to set them now
};

// Steps before the run, on the open catalog's preferences: offers to generate
// first (not during an autorun; generateFirst runs the generation and answers
// whether it completed without errors), then checks the preferences and the
// account and asks about an empty remote path, all through the Prompter.
PublishStart PrepareRemotePublish(const store::Preferences& preferences, const std::function<bool()>& generateFirst);

// The Remote Publish command as the unattended run uses it: the checks of
// PrepareRemotePublish, then a publish session over the built-in items.
// Answers true when the session completed without errors.
bool RemotePublishCommand(const store::Preferences& preferences, const std::function<bool()>& generateFirst);

struct CompletionReport {
    QString errorLine; // empty without errors
    QString message;
    QString address; // the store's address, empty when ordering is off
};

// The completion report after a run with errorCount errors. With ordering and
// cookies on, the address is the store front page below the catalog URL path,
// computed from the preferences as generation computes it.
CompletionReport MakeCompletionReport(const store::Preferences& preferences, int errorCount);

// Whether the completion report is shown after a run: not during an autorun,
// not after Cancel, and only while the user setting PublishRemind is on.
bool ShouldShowCompletionReport(bool cancelled);

} // namespace storemill::publish

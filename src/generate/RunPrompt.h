#pragma once

#include "shell/Progress.h"
#include "shell/Prompter.h"

#include <QString>

#include <optional>

namespace storemill::generate {

// A run's messages and questions go to its observer, which asks them where
// the run stands; without one, to the Prompter in force.
inline shell::Answer AskDuringRun(shell::ProgressObserver* observer, const shell::Message& message) {
    return observer ? observer->Ask(message) : shell::Prompt().Ask(message);
}

// A message with only an OK button, the same way.
inline void TellDuringRun(shell::ProgressObserver* observer, const QString& text, const QString& title,
                          shell::Icon icon) {
    AskDuringRun(observer,
                 shell::Message{text, title, icon, shell::Buttons::Ok, shell::Answer::Ok, std::nullopt});
}

} // namespace storemill::generate

/*
 * Routes every question through one process-wide prompter pointer, and falls back to a
 * function-local HeadlessPrompter when none is installed. SafeAnswer picks the answer an
 * unattended run takes. The headless prompter prints each message with that answer to standard
 * error and also logs it. The shorthands build a Message and send it through Prompt(), so
 * installing a prompter with SetPrompter redirects all of them at once.
 */
#include "Prompter.h"

#include "Log.h"
#include "Result.h"

#include <QFileInfo>
#include <cstdio>

namespace storemill::shell {

namespace {

HeadlessPrompter& Headless() {
    static HeadlessPrompter prompter;
    return prompter;
}

// Returns a reference to the static pointer so SetPrompter can assign through it; the pointer
// stays null until a prompter is installed.
Prompter*& Current() {
    static Prompter* current = nullptr;
    return current;
}

const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "OK";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Retry:
        return "Retry";
    case Answer::Abort:
        return "Abort";
    case Answer::Ignore:
        return "Ignore";
    }
    return "";
}

} // namespace

// Precedence: an explicit safeAnswer, then defaultAnswer, then the least committing button of the
// set; YesNo with neither one set gives No.
Answer SafeAnswer(const Message& message) {
    if (message.safeAnswer)
        return *message.safeAnswer;
    if (message.defaultAnswer)
        return *message.defaultAnswer;
    switch (message.buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    }
    return Answer::Cancel;
}

Answer HeadlessPrompter::Ask(const Message& message) {
    const Answer answer = SafeAnswer(message);
    QString line =
        message.title.isEmpty() ? message.text : message.title + QStringLiteral(": ") + message.text;
    // A message with only an Ok button offers no choice, so only questions show the answer taken,
    // as in "Title: text [answered No]".
    if (message.buttons != Buttons::Ok)
        line += QStringLiteral(" [answered ") + QString::fromLatin1(AnswerName(answer)) + u']';
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    const bool problem = message.icon == Icon::Warning || message.icon == Icon::Stop;
    WriteLog(line, problem ? LogLevel::ErrorsOnly : LogLevel::Terse);
    return answer;
}

std::optional<QString> HeadlessPrompter::ChooseFile(const FileDialog&) {
    return std::nullopt;
}

std::optional<QString> HeadlessPrompter::AskText(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

Prompter& Prompt() {
    return Current() ? *Current() : Headless();
}

void SetPrompter(Prompter* prompter) {
    Current() = prompter;
}

void ShowFailure(const Failure& failure) {
    ShowMessage(failure.message, failure.title, failure.icon);
}

void ShowMessage(const QString& text, const QString& title, Icon icon) {
    Prompt().Ask(Message{text, title, icon, Buttons::Ok, Answer::Ok, std::nullopt});
}

Answer AskQuestion(const QString& text, const QString& title, Buttons buttons, Icon icon,
                   std::optional<Answer> defaultAnswer) {
    return Prompt().Ask(Message{text, title, icon, buttons, defaultAnswer, std::nullopt});
}

// No question is asked when nothing is at the path. Headless, the preselected No becomes the safe
// answer, so an existing file is never overwritten.
bool MayOverwrite(const QString& path) {
    return !QFileInfo::exists(path) ||
           AskQuestion(
               QStringLiteral("That file already exists, would you like to overwrite the existing file?"),
               QStringLiteral("Overwrite File?"), Buttons::YesNo, Icon::Stop, Answer::No) == Answer::Yes;
}

} // namespace storemill::shell

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every message box, question and file dialog of the program goes through the
// one Prompter in force: the GUI shows real dialogs, the unattended run writes
// to standard error and the activity log, tests script the answers.
namespace storemill::shell {

enum class Icon { None, Information, Warning, Question, Stop };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // The button that Enter presses; also the answer an unattended run takes
    // unless safeAnswer says otherwise.
    std::optional<Answer> defaultAnswer;
    std::optional<Answer> safeAnswer;
};

// The answer a question takes when nobody is there to answer it.
Answer SafeAnswer(const Message& message);

enum class FileDialogKind { Open, Save };

struct FileDialog {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString filter; // "Description (*.ext)|*.ext", as the program writes them
    QString directory;
    QString fileName;
    bool mustExist = false;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer Ask(const Message& message) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> ChooseFile(const FileDialog& dialog) = 0;
    // A line of text typed into an input box showing prompt, starting from
    // defaultText; nothing when it was cancelled.
    virtual std::optional<QString> AskText(const QString& prompt, const QString& title,
                                           const QString& defaultText) = 0;
};

// Writes each message to standard error and the activity log and takes the
// safe answer; file dialogs and input boxes are cancelled.
class HeadlessPrompter final : public Prompter {
public:
    Answer Ask(const Message& message) override;
    std::optional<QString> ChooseFile(const FileDialog& dialog) override;
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& defaultText) override;
};

// The prompter in force (a HeadlessPrompter until one is installed).
Prompter& Prompt();
// Installs a prompter (not owned); nullptr restores the headless one.
void SetPrompter(Prompter* prompter);

// Shorthands for the common shapes.
void ShowMessage(const QString& text, const QString& title, Icon icon);
Answer AskQuestion(const QString& text, const QString& title, Buttons buttons, Icon icon,
                   std::optional<Answer> defaultAnswer = std::nullopt);
// True when nothing is at path, or the merchant agrees to overwrite what is
// there ("Overwrite File?", No preselected).
bool MayOverwrite(const QString& path);

} // namespace storemill::shell

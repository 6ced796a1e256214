#pragma once

#include "shell/Prompter.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <vector>

namespace storemill::test {

// Answers questions from a script and records every message it was shown.
class ScriptedPrompter final : public shell::Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void QueueAnswer(shell::Answer answer) { m_answers.push_back(answer); }
    // A null QString cancels the dialog.
    void QueueFile(const QString& path) { m_files.push_back(path); }
    // The text the next input box answers; a null QString cancels it.
    void QueueText(const QString& text) { m_texts.push_back(text); }

    shell::Answer Ask(const shell::Message& message) override;
    std::optional<QString> ChooseFile(const shell::FileDialog& dialog) override;
    // Input boxes without a queued text are cancelled.
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& defaultText) override;

    const std::vector<shell::Message>& Messages() const { return m_messages; }
    const std::vector<shell::FileDialog>& Dialogs() const { return m_dialogs; }
    QStringList Titles() const;
    // Each input box shown: its prompt, title and default text.
    struct TextPrompt {
        QString prompt, title, defaultText;
    };
    const std::vector<TextPrompt>& TextPrompts() const { return m_textPrompts; }

private:
    std::deque<shell::Answer> m_answers;
    std::deque<QString> m_files;
    std::deque<QString> m_texts;
    std::vector<TextPrompt> m_textPrompts;
    std::vector<shell::Message> m_messages;
    std::vector<shell::FileDialog> m_dialogs;
};

// A fresh program directory for one test: STOREMILL_HOME points at a new
// temporary directory, the process-wide state and settings are reset, and
// App().appDir and the log file are set as start-up sets them.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString Path(const QString& relative = QString()) const;
    // Copies the built resources (templates, default.dat, ...) into the program directory.
    void Seed() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// What a program run by a test left behind: its exit status (-1 when it
// crashed or was killed), standard output and standard error.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// The built program's environment without any display, in the given program directory.
QProcessEnvironment HeadlessEnvironment(const QString& home);

// Runs a program to its end; one that is still running after the timeout is
// killed and fails the test.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                      int timeoutSeconds = 240);

// Runs the built program headless in the given program directory.
ProgramRun RunStoremill(const QStringList& arguments, const QString& home);

QString ReadFileText(const QString& path);
void WriteFileText(const QString& path, const QByteArray& bytes);

} // namespace storemill::test

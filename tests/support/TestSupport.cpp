/*
 * Test helpers that stand in for the user and the environment. ScriptedPrompter installs itself as
 * the process-wide prompter for its lifetime. It hands out queued answers, paths and texts first
 * in, first out, and records everything it was shown. TempHome points STOREMILL_HOME at a fresh
 * temporary directory and resets the global state and settings both when it is built and when it
 * is destroyed. RunStoremill runs the built program through RunProgram with HeadlessEnvironment
 * and collects its exit status and output.
 */
#include "TestSupport.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Settings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace storemill::test {

// Registration follows the object's lifetime: construction installs this object as the prompter
// and destruction installs nullptr.
ScriptedPrompter::ScriptedPrompter() { shell::SetPrompter(this); }
ScriptedPrompter::~ScriptedPrompter() { shell::SetPrompter(nullptr); }

// The message is recorded before any answer is chosen, so Messages() lists every question even
// after the script runs out. Once the queue is empty, the answer comes from shell::SafeAnswer for
// that message.
shell::Answer ScriptedPrompter::Ask(const shell::Message& message) {
    m_messages.push_back(message);
    if (m_answers.empty())
        return shell::SafeAnswer(message);
    const shell::Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// Every dialog is recorded. Both an empty queue and a queued null QString give nullopt, which is a
// cancelled dialog. An empty but non-null path is returned as it is.
std::optional<QString> ScriptedPrompter::ChooseFile(const shell::FileDialog& dialog) {
    m_dialogs.push_back(dialog);
    if (m_files.empty())
        return std::nullopt;
    const QString path = m_files.front();
    m_files.pop_front();
    if (path.isNull())
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedPrompter::AskText(const QString& prompt, const QString& title,
                                                 const QString& defaultText) {
    m_textPrompts.push_back({prompt, title, defaultText});
    if (m_texts.empty())
        return std::nullopt;
    const QString text = m_texts.front();
    m_texts.pop_front();
    if (text.isNull())
        return std::nullopt;
    return text;
}

// The titles come in the order the messages were shown, duplicates included.
QStringList ScriptedPrompter::Titles() const {
    QStringList titles;
    for (const shell::Message& m : m_messages)
        titles << m.title;
    return titles;
}

// m_dir is built before m_oldHome because of declaration order, so its path already exists here.
// qgetenv gives a null QByteArray when the variable is unset, and the destructor relies on that.
// appDir is resolved only after STOREMILL_HOME has been changed, and the template and log paths
// are built from that appDir.
TempHome::TempHome() : m_oldHome(qgetenv("STOREMILL_HOME")) {
    qputenv("STOREMILL_HOME", m_dir.path().toLocal8Bit());
    shell::App() = shell::AppState{};
    shell::Settings() = shell::UserSettings{};
    shell::App().appDir = shell::ResolveAppDir();
    shell::App().defaultTemplateDir = shell::App().appDir + QStringLiteral("templates/_default/");
    QDir().mkpath(shell::LogDirectory());
    shell::App().logFilePath = shell::LogDirectory() + shell::LogFileName(QDate::currentDate());
    shell::SetResourceDirectory(QStringLiteral(STOREMILL_RESOURCE_DIR));
}

// Restores the variable exactly as it was found, unsetting it if it had been unset. It also clears
// the state, the settings and the log mirror, so nothing from this test reaches the next one.
TempHome::~TempHome() {
    if (m_oldHome.isNull())
        qunsetenv("STOREMILL_HOME");
    else
        qputenv("STOREMILL_HOME", m_oldHome);
    shell::App() = shell::AppState{};
    shell::Settings() = shell::UserSettings{};
    shell::SetLogMirror({});
}

// An empty relative path gives App().appDir, not the temporary directory. Anything else is joined
// onto the temporary directory, e.g. Path("shop") becomes <tmp>/shop.
QString TempHome::Path(const QString& relative) const {
    return relative.isEmpty() ? shell::App().appDir : QDir(m_dir.path()).filePath(relative);
}

void TempHome::Seed() const { shell::SeedAppDir(shell::App().appDir, QStringLiteral(STOREMILL_RESOURCE_DIR)); }

// Starts from the current environment, then drops the three display-selection variables so the
// child does not inherit the tester's display settings.
QProcessEnvironment HeadlessEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("STOREMILL_HOME"), home);
    return env;
}

// A start failure records a test failure and returns the default ProgramRun, with status -1 and no
// output. A timeout (240 s by default, which is 240000 ms) records a failure and kills the
// process, but its output is still collected. exitCode is used only on NormalExit; otherwise the
// status is -1.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                      int timeoutSeconds) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " did not start: " << process.errorString().toStdString();
        return {};
    }
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        ADD_FAILURE() << program.toStdString() << " did not end within " << timeoutSeconds << " seconds";
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

ProgramRun RunStoremill(const QStringList& arguments, const QString& home) {
    return RunProgram(QStringLiteral(STOREMILL_BINARY), arguments, HeadlessEnvironment(home));
}

// Returns a null QString when the file cannot be opened; otherwise it decodes the contents as
// UTF-8.
QString ReadFileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Parent directories are created first. On failure, ASSERT_TRUE returns from this void function,
// so the write is skipped, but the caller keeps running.
void WriteFileText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

} // namespace storemill::test

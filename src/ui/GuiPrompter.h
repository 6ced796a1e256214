#pragma once

#include "shell/Prompter.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace storemill::ui {

// Shows messages and questions as message boxes and file dialogs as the
// platform's own, over the given parent window.
class GuiPrompter final : public shell::Prompter {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }
    shell::Answer Ask(const shell::Message& message) override;
    std::optional<QString> ChooseFile(const shell::FileDialog& dialog) override;
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& defaultText) override;

private:
    QPointer<QWidget> m_parent;
};

// The button Enter presses in a message box: the message's own default; for
// a question that destroys data (the stop icon) without one, No; otherwise
// none, and the box takes its first button.
std::optional<shell::Answer> EnterAnswer(const shell::Message& message);

// "Storemill Files (*.smc)|*.smc" in the form file dialogs take.
QString ToQtFilter(const QString& filter);

} // namespace storemill::ui

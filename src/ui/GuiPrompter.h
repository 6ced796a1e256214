#pragma once

#include "shell/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace storemill::ui {

// Shows messages and questions as message boxes and file dialogs as the
// platform's own, over the given parent window.
class GuiPrompter final : public shell::Prompter {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }
    shell::Answer Ask(const shell::Message& message) override;
    std::optional<QString> ChooseFile(const shell::FileDialog& dialog) override;

private:
    QPointer<QWidget> m_parent;
};

// "Storemill Files (*.smc)|*.smc" in the form file dialogs take.
QString ToQtFilter(const QString& filter);

} // namespace storemill::ui

#pragma once

#include "FormDialog.h"

#include "config/UserPreferences.h"

#include <memory>

namespace Ui {
class UserPreferencesDialog;
}

namespace storemill::ui {

// The User Preferences dialog (frmOptions): logging level, pruning of old
// logs and pop-up help.
class UserPreferencesDialog final : public FormDialog<config::UserPreferencesForm> {
    Q_OBJECT
public:
    explicit UserPreferencesDialog(QWidget* owner);
    ~UserPreferencesDialog() override;

    static bool Edit(QWidget* owner, config::UserPreferencesForm& form) {
        return Run<UserPreferencesDialog>(owner, form);
    }

protected:
    void Load(const config::UserPreferencesForm& form) override;
    void Store(config::UserPreferencesForm& form) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnablePruneDays();

    std::unique_ptr<Ui::UserPreferencesDialog> m_ui;
};

// Edits the user settings in the dialog over owner; on OK stores them and
// saves the settings file. True when confirmed: the caller then applies the
// settings that show in its windows (pop-up help, Settings().showToolTips).
bool EditUserPreferences(QWidget* owner);

} // namespace storemill::ui

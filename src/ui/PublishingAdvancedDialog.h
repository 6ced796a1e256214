#pragma once

#include "FormDialog.h"

#include "config/CatalogPreferences.h"

#include <memory>

namespace Ui {
class PublishingAdvancedDialog;
}

namespace storemill::ui {

// "Remote Publishing" (PrefFTP): which remote files are replaced or removed,
// how file dates compare with the server's, and how to connect.
class PublishingAdvancedDialog final : public FormDialog<config::PublishingAdvancedForm> {
    Q_OBJECT
public:
    explicit PublishingAdvancedDialog(QWidget* owner);
    ~PublishingAdvancedDialog() override;

    static bool Edit(QWidget* owner, config::PublishingAdvancedForm& form) {
        return Run<PublishingAdvancedDialog>(owner, form);
    }

protected:
    void Load(const config::PublishingAdvancedForm& form) override;
    void Store(config::PublishingAdvancedForm& form) const override;

private:
    void EnableTimeControls();
    void EnableKeyFile();
    void BrowseKeyFile();

    std::unique_ptr<Ui::PublishingAdvancedDialog> m_ui;
};

} // namespace storemill::ui

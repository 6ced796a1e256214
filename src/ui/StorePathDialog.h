#pragma once

#include "FormDialog.h"

#include "config/CatalogPreferences.h"

#include <memory>

namespace Ui {
class StorePathDialog;
}

class QFileSystemModel;

namespace storemill::ui {

// "Select Path & File Name" (frmPath): the directory and file name of the
// store front page. The directory list stands in for a drive list as well.
class StorePathDialog final : public FormDialog<config::StorePathForm> {
    Q_OBJECT
public:
    explicit StorePathDialog(QWidget* owner);
    ~StorePathDialog() override;

    static bool Edit(QWidget* owner, config::StorePathForm& form) {
        return Run<StorePathDialog>(owner, form);
    }

protected:
    void Load(const config::StorePathForm& form) override;
    void Store(config::StorePathForm& form) const override;

private:
    void OnNameEdited();

    std::unique_ptr<Ui::StorePathDialog> m_ui;
    QFileSystemModel* m_directories = nullptr;
};

} // namespace storemill::ui

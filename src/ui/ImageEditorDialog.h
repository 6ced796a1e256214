#pragma once

#include "Dialog.h"

#include <memory>

namespace Ui {
class ImageEditorDialog;
}

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

// frmImageEdit: the path of the external image editor, kept in the catalog's
// preference "Preferences Image Editor".
class ImageEditorDialog final : public Dialog {
    Q_OBJECT
public:
    ImageEditorDialog(QWidget* owner, store::CatalogDocument& document);
    ~ImageEditorDialog() override;

protected:
    bool Confirm() override;

private:
    void Browse();

    std::unique_ptr<Ui::ImageEditorDialog> m_ui;
    store::CatalogDocument& m_document;
};

// Shows frmImageEdit over owner; true when it closed through OK (the path is
// then stored).
bool EditImageEditorPath(QWidget* owner, store::CatalogDocument& document);

} // namespace storemill::ui

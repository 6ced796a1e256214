#pragma once

#include "Dialog.h"

#include <memory>

namespace Ui {
class DecryptDialog;
}

namespace storemill::ui {

// frmDecrypt: unscrambles billing text pasted from an order e-mail.
class DecryptDialog final : public Dialog {
    Q_OBJECT
public:
    explicit DecryptDialog(QWidget* owner);
    ~DecryptDialog() override;

private:
    void DecryptNow();
    void ApplyEnabling();

    std::unique_ptr<Ui::DecryptDialog> m_ui;
};

// Shows the decryption dialog over owner.
void DecryptBillingInformation(QWidget* owner);

} // namespace storemill::ui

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
    // keyPath: the open catalog's billing key, for encrypted text (empty: none).
    explicit DecryptDialog(QWidget* owner, QString keyPath = QString());
    ~DecryptDialog() override;

private:
    void DecryptNow();
    void ApplyEnabling();

    std::unique_ptr<Ui::DecryptDialog> m_ui;
    QString m_keyPath;
};

// Shows the decryption dialog over owner.
void DecryptBillingInformation(QWidget* owner, const QString& keyPath = QString());

} // namespace storemill::ui

/*
 * Runs a modal dialog that turns billing text pasted from an order back into plain text. Decrypt
 * either decrypts with the catalog key and typed passphrase or unscrambles, then shows the result
 * or the failure. Copy puts the result on the clipboard, and Done closes.
 */
#include "DecryptDialog.h"

#include "ui_DecryptDialog.h"

#include "config/BillingKeys.h"
#include "config/BillingText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace storemill::ui {

DecryptDialog::DecryptDialog(QWidget* owner, QString keyPath)
    : Dialog(owner, QStringLiteral("decrypt-information")), m_ui(std::make_unique<Ui::DecryptDialog>()),
      m_keyPath(std::move(keyPath)) {
    m_ui->setupUi(this);
    // Done is wired as the cancel button, so closing the dialog rejects it and nothing is
    // confirmed.
    UseButtons(nullptr, m_ui->cmdDone);
    m_ui->cmdDone->setText(QString::fromLatin1(kDoneCaption));
    connect(m_ui->cmdPaste, &QPushButton::clicked, this,
            [this] { m_ui->txtEncrypted->setPlainText(QGuiApplication::clipboard()->text()); });
    connect(m_ui->cmdDecrypt, &QPushButton::clicked, this, &DecryptDialog::DecryptNow);
    connect(m_ui->cmdCopy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_ui->txtDecrypted->toPlainText());
    });
    // Each button follows its own box, and trimming means text of only whitespace leaves it
    // disabled.
    connect(m_ui->txtEncrypted, &QPlainTextEdit::textChanged, this, &DecryptDialog::ApplyEnabling);
    connect(m_ui->txtDecrypted, &QPlainTextEdit::textChanged, this, &DecryptDialog::ApplyEnabling);
    ApplyEnabling();
    m_ui->txtEncrypted->setFocus();
}

DecryptDialog::~DecryptDialog() = default;

void DecryptDialog::ApplyEnabling() {
    m_ui->cmdDecrypt->setEnabled(!m_ui->txtEncrypted->toPlainText().trimmed().isEmpty());
    m_ui->cmdCopy->setEnabled(!m_ui->txtDecrypted->toPlainText().trimmed().isEmpty());
}

void DecryptDialog::DecryptNow() {
    const QString pasted = m_ui->txtEncrypted->toPlainText();
    // Encrypted billing text and order records need the catalog's key;
    // anything else is taken for the secure service's scrambled text.
    const shell::Result<QString> plain = [&]() -> shell::Result<QString> {
        if (!config::IsEncryptedBillingText(pasted))
            return config::UnscrambleBillingText(pasted);
        const shell::Result<QByteArray> decrypted =
            config::DecryptBillingText(pasted.toUtf8(), m_keyPath, m_ui->txtPassphrase->text().toUtf8());
        if (!decrypted)
            return decrypted.Error();
        return QString::fromUtf8(decrypted.Value());
    }();
    if (!plain) {
        // Clearing the result fires textChanged, which disables Copy, so a result from an earlier
        // attempt cannot be copied after a failure.
        m_ui->txtDecrypted->clear();
        ShowFailure(plain.Error());
        return;
    }
    m_ui->txtDecrypted->setPlainText(plain.Value());
}

void DecryptBillingInformation(QWidget* owner, const QString& keyPath) {
    DecryptDialog dialog(owner, keyPath);
    dialog.exec();
}

} // namespace storemill::ui

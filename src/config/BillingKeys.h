#pragma once

#include "shell/Result.h"

#include <QByteArray>
#include <QString>

// The merchant's billing key pair: the order scripts encrypt billing details
// and order records to its certificate (CMS, PEM text); the private key never
// leaves the merchant's computer.
namespace storemill::config {

// Where a catalog's key pair lives: beside the user's settings, in keys/,
// named after the catalog file (shop.smc: keys/shop.key and keys/shop.crt).
QString BillingKeyPath(const QString& catalogPath);
QString BillingCertificatePath(const QString& keyPath);

// Creates a key pair at keyPath: the private key readable by the user only,
// encrypted with the passphrase when one is given, and a self-signed
// certificate beside it named for the store. An existing key is never
// replaced. Answers the certificate (PEM).
shell::Result<QByteArray> CreateBillingKeyPair(const QString& keyPath, const QString& storeName,
                                               const QByteArray& passphrase);

// True when the text holds an encrypted billing section or order record.
bool IsEncryptedBillingText(const QString& text);

// Decrypts an encrypted billing section or order record with the key pair at
// keyPath; a clear failure when it was encrypted to another key, the
// passphrase is wrong or the text is damaged.
shell::Result<QByteArray> DecryptBillingText(const QByteArray& pem, const QString& keyPath,
                                             const QByteArray& passphrase);

} // namespace storemill::config

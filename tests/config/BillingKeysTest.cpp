/*
 * Tests the billing keys. CreateBillingKeyPair writes a passphrase-protected private key and
 * returns a certificate. The order scripts' Perl routine encrypts text to that certificate, and
 * DecryptBillingText recovers it. Each kind of failure is told apart by the start of its message.
 * The last test checks where keys and certificates are placed. Needs perl and openssl on the path.
 */
#include "config/BillingKeys.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;

namespace {

// Encrypts text to a certificate with the order scripts' own routine.
QByteArray EncryptedByTheOrderScripts(const QString& certificate, const QByteArray& text) {
    QProcess perl;
    // Perl loads the library named by the first argument and reads all of stdin in binary mode. It
    // prints the PEM, or dies with the reason so that a non-zero exit code and stderr show the
    // failure.
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-e"),
                QStringLiteral(
                    "require $ARGV[0]; binmode STDIN; binmode STDOUT; local $/; "
                    "my ($pem, $why) = Stmill::Order::encrypt_to_certificate('openssl', $ARGV[1], <STDIN>); "
                    "die \"$why\\n\" unless defined $pem; print $pem;"),
                QStringLiteral(STOREMILL_SOURCE_DIR "/resources/cgi/stmill_order_lib.pl"), certificate});
    EXPECT_TRUE(perl.waitForStarted());
    perl.write(text);
    perl.closeWriteChannel();
    // Creating the encryption can be slow, so up to 60 seconds are allowed.
    EXPECT_TRUE(perl.waitForFinished(60000));
    EXPECT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();
    return perl.readAllStandardOutput();
}

} // namespace

// A key pair made here reads what the order scripts encrypt to its
// certificate; another catalog's key and a wrong passphrase are told apart
// from damage, and an existing key is never replaced.
TEST(BillingKeys, DecryptsWhatTheOrderScriptsEncrypt) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("keys/shop.key"));
    const QString other = dir.filePath(QStringLiteral("keys/other.key"));
    const shell::Result<QByteArray> certificate =
        CreateBillingKeyPair(key, QStringLiteral("Tea Shop"), QByteArray("open sesame"));
    ASSERT_TRUE(certificate) << certificate.ErrorText().toStdString();
    EXPECT_TRUE(certificate.Value().startsWith("-----BEGIN CERTIFICATE-----"));
    // The private key must not be readable or writable by the group or by others.
    EXPECT_EQ(QFileInfo(key).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    // This PEM label shows that the key was stored under the passphrase.
    EXPECT_TRUE(keyFile.readAll().contains("ENCRYPTED PRIVATE KEY"));
    // A second key, with no name and no passphrase, stands for another catalog's key.
    ASSERT_TRUE(CreateBillingKeyPair(other, QString(), QByteArray()));

    const QByteArray billing = "Credit Card Number: 4111 1111 1111 1111\nCard Code: 123\n";
    const QByteArray pem = EncryptedByTheOrderScripts(BillingCertificatePath(key), billing);
    ASSERT_TRUE(IsEncryptedBillingText(QString::fromLatin1(pem)));
    // As pasted from a mail, with text around it.
    const QByteArray pasted = "Billing:\n" + pem + "\nThank you\n";

    const shell::Result<QByteArray> plain = DecryptBillingText(pasted, key, QByteArray("open sesame"));
    ASSERT_TRUE(plain) << plain.ErrorText().toStdString();
    EXPECT_EQ(plain.Value(), billing);

    struct Case {
        QByteArray text;
        QString keyPath;
        QByteArray passphrase;
        const char* messageStart;
    };
    // Foreign key, wrong passphrase, missing key file, and a PEM cut in half: each must give its
    // own message.
    const Case cases[] = {
        {pasted, other, QByteArray(), "This text was not encrypted to this catalog's billing key"},
        {pasted, key, QByteArray("wrong"), "The billing key could not be opened: the passphrase is wrong."},
        {pasted, dir.filePath(QStringLiteral("keys/none.key")), QByteArray(),
         "This catalog has no billing key"},
        {pem.left(pem.size() / 2), key, QByteArray("open sesame"), "The encrypted text is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageStart);
        const shell::Result<QByteArray> result = DecryptBillingText(c.text, c.keyPath, c.passphrase);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.ErrorText().startsWith(QString::fromUtf8(c.messageStart)))
            << result.ErrorText().toStdString();
    }

    // Creating a key where one already exists fails, and the existing key still decrypts.
    const shell::Result<QByteArray> again = CreateBillingKeyPair(key, QString(), QByteArray());
    ASSERT_FALSE(again);
    EXPECT_TRUE(DecryptBillingText(pasted, key, QByteArray("open sesame"))) << "the first key is kept";
}

TEST(BillingKeys, KeyLivesBesideTheSettings) {
    test::TempHome home;
    // The key is named after the catalog file's base name and kept under keys in the home,
    // whatever directory the catalog is in; the certificate sits next to it with a .crt suffix.
    EXPECT_EQ(BillingKeyPath(QStringLiteral("/shops/tea.smc")), home.Path(QStringLiteral("keys/tea.key")));
    EXPECT_EQ(BillingCertificatePath(home.Path(QStringLiteral("keys/tea.key"))),
              home.Path(QStringLiteral("keys/tea.crt")));
}

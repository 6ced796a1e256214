/*
 * Creates and uses a per-catalog RSA key pair for billing text. CreateBillingKeyPair makes a
 * 3072-bit key and a self-signed certificate. It writes the key as an owner-only file under keys/
 * beside the settings file, writes the certificate next to it and hands back the certificate PEM.
 * DecryptBillingText reads both files back, cuts the CMS block out of pasted mail text and
 * decrypts it. The path helpers tie a catalog to its key file and the key file to its certificate,
 * so both functions must get the same key path; unique_ptr aliases free the OpenSSL objects on
 * every early return.
 */
#include "BillingKeys.h"

#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// pem.h first: cms.h declares its PEM readers only after it.
#include <openssl/pem.h>
// clang-format off
#include <openssl/cms.h>
// clang-format on
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace storemill::config {

namespace {

// OpenSSL objects freed with their own functions.
template <typename T, void (*Free)(T*)> struct Freer {
    // The free function is a template argument, so each alias stores no deleter and calls
    // OpenSSL's own release routine.
    void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Freer<CMS_ContentInfo, CMS_ContentInfo_free>>;
// BIO_free returns int, so it cannot be the void(*)(BIO*) argument Freer expects; this wrapper
// drops the result.
void FreeBio(BIO* bio) {
    BIO_free(bio);
}
using Bio = std::unique_ptr<BIO, Freer<BIO, FreeBio>>;

// A read-only memory BIO that points at the bytes without copying them, so the QByteArray must
// outlive the returned Bio; each caller below keeps it in a local that does.
Bio ReadingBio(const QByteArray& bytes) {
    return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

// Copies the memory BIO's contents into a new QByteArray, so the result stays valid after the BIO
// is freed.
QByteArray BioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Tab -1 and an empty control name tie the failure to no dialog control.
shell::Failure KeyFailure(const QString& message) {
    return shell::Failure{message, QStringLiteral("Billing Key"), shell::Icon::Warning, -1, QString()};
}

// Writes a new file that only its owner can read; an existing file is kept.
bool WritePrivateFile(const QString& path, const QByteArray& bytes) {
    // O_EXCL makes open fail when the file exists, so a key is never overwritten, even one that
    // appears after the caller's check; mode 0600 gives only the owner read and write.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    // A short or failed write and an error reported only by close both give false; the partly
    // written file stays.
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// A file that cannot be opened reads as empty, which DecryptBillingText treats like an empty file:
// no key.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// completeBaseName drops only the last suffix, so a catalog /x/shop.v2.smc maps to
// keys/shop.v2.key in the settings file's directory.
QString BillingKeyPath(const QString& catalogPath) {
    const QDir config = QFileInfo(shell::SettingsFilePath()).absoluteDir();
    return config.filePath(QStringLiteral("keys/") + QFileInfo(catalogPath).completeBaseName() +
                           QStringLiteral(".key"));
}

QString BillingCertificatePath(const QString& keyPath) {
    const QFileInfo key(keyPath);
    return key.absoluteDir().filePath(key.completeBaseName() + QStringLiteral(".crt"));
}

shell::Result<QByteArray> CreateBillingKeyPair(const QString& keyPath, const QString& storeName,
                                               const QByteArray& passphrase) {
    // Checked before generating anything so an existing key gets this explanatory message;
    // WritePrivateFile's O_EXCL still refuses a file that appears in between.
    if (QFileInfo::exists(keyPath))
        return KeyFailure(
            QStringLiteral("This catalog already has a billing key (%1). It is kept, since orders "
                           "encrypted to it could not be read without it.")
                .arg(QDir::toNativeSeparators(keyPath)));
    Key key(EVP_RSA_gen(3072));
    Certificate certificate(X509_new());
    if (!key || !certificate)
        return KeyFailure(QStringLiteral("The billing key could not be created."));
    // The version field is zero-based, so 2 makes an X.509 v3 certificate; the serial can stay
    // fixed at 1 because the certificate signs itself.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    // Validity starts now and runs 20 × 365 days, 630,720,000 seconds, leap days not counted.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 20L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // A blank store name falls back to a fixed common name; others are trimmed and cut to 64
    // UTF-16 units, the usual upper bound for a common name.
    const QByteArray commonName =
        (storeName.trimmed().isEmpty() ? QStringLiteral("Store billing") : storeName.trimmed().left(64))
            .toUtf8();
    // Length -1 lets OpenSSL measure the NUL-terminated UTF-8 text; location -1 appends the entry.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    // Issuer equals subject and the signature uses the certificate's own key, which makes it
    // self-signed.
    X509_set_issuer_name(certificate.get(), name);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0)
        return KeyFailure(QStringLiteral("The billing certificate could not be signed."));

    Bio keyText(BIO_new(BIO_s_mem()));
    Bio certificateText(BIO_new(BIO_s_mem()));
    // With no passphrase the cipher is null and the key is written as unencrypted PEM; otherwise
    // AES-256-CBC protects it, and passing the passphrase bytes directly avoids any prompt
    // callback.
    const EVP_CIPHER* cipher = passphrase.isEmpty() ? nullptr : EVP_aes_256_cbc();
    if (!PEM_write_bio_PrivateKey(keyText.get(), key.get(), cipher,
                                  reinterpret_cast<const unsigned char*>(passphrase.constData()),
                                  static_cast<int>(passphrase.size()), nullptr, nullptr) ||
        !PEM_write_bio_X509(certificateText.get(), certificate.get()))
        return KeyFailure(QStringLiteral("The billing key could not be written."));
    const QByteArray certificatePem = BioBytes(certificateText.get());
    // The keys directory is created if needed and limited to owner read, write and search before
    // the key goes into it.
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QFile::setPermissions(QFileInfo(keyPath).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The key is written before the certificate, so a failed key write leaves no new files.
    if (!WritePrivateFile(keyPath, BioBytes(keyText.get())))
        return KeyFailure(QStringLiteral("The billing key could not be written to %1.")
                              .arg(QDir::toNativeSeparators(keyPath)));
    // Unlike the key, the certificate is opened with Truncate and replaces any file of that name.
    QFile certificateFile(BillingCertificatePath(keyPath));
    if (!certificateFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        certificateFile.write(certificatePem) != certificatePem.size())
        return KeyFailure(QStringLiteral("The billing certificate could not be written to %1.")
                              .arg(QDir::toNativeSeparators(certificateFile.fileName())));
    return certificatePem;
}

// Only the BEGIN marker is looked for; DecryptBillingText also requires the END marker.
bool IsEncryptedBillingText(const QString& text) {
    return text.contains(QStringLiteral("-----BEGIN CMS-----"));
}

shell::Result<QByteArray> DecryptBillingText(const QByteArray& pem, const QString& keyPath,
                                             const QByteArray& passphrase) {
    const QByteArray keyPem = ReadAll(keyPath);
    const QByteArray certificatePem = ReadAll(BillingCertificatePath(keyPath));
    if (keyPem.isEmpty() || certificatePem.isEmpty())
        return KeyFailure(
            QStringLiteral("This catalog has no billing key on this computer (%1), so encrypted "
                           "billing information cannot be read here.")
                .arg(QDir::toNativeSeparators(keyPath)));
    // The text as it comes out of a mail: from its first line to its last.
    const qsizetype begin = pem.indexOf("-----BEGIN CMS-----");
    const qsizetype end = pem.indexOf("-----END CMS-----");
    // Both markers must be present with END after BEGIN; mail text around them is ignored.
    if (begin < 0 || end < begin)
        return KeyFailure(
            QStringLiteral("The encrypted text is incomplete: copy everything from its BEGIN line "
                           "to its END line."));
    // end - begin stops just before the END marker, so the marker is re-added with a newline to
    // rebuild a PEM block: "Hi\n-----BEGIN CMS-----\nABC\n-----END CMS-----\nBye" becomes
    // "-----BEGIN CMS-----\nABC\n-----END CMS-----\n".
    const QByteArray section = pem.mid(begin, end - begin) + "-----END CMS-----\n";
    Bio sectionBio = ReadingBio(section);
    Cms cms(PEM_read_bio_CMS(sectionBio.get(), nullptr, nullptr, nullptr));
    if (!cms)
        return KeyFailure(QStringLiteral("The encrypted text is damaged and cannot be read."));
    Bio keyBio = ReadingBio(keyPem);
    QByteArray secret = passphrase;
    // With a null callback OpenSSL reads the last argument as a NUL-terminated passphrase, so a
    // terminator is appended to a copy; an empty passphrase becomes "", and an unencrypted key
    // reads regardless.
    secret.append('\0');
    Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, secret.data()));
    // Any failure to read the key file, not only a wrong passphrase, ends in this message.
    if (!key)
        return KeyFailure(QStringLiteral("The billing key could not be opened: the passphrase is wrong."));
    Bio certificateBio = ReadingBio(certificatePem);
    Certificate certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    Bio out(BIO_new(BIO_s_mem()));
    if (!certificate ||
        CMS_decrypt(cms.get(), key.get(), certificate.get(), nullptr, out.get(), CMS_BINARY) != 1)
        return KeyFailure(
            QStringLiteral("This text was not encrypted to this catalog's billing key, so it cannot "
                           "be decrypted with it."));
    return BioBytes(out.get());
}

} // namespace storemill::config

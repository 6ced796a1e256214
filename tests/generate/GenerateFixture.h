/*
 * Gives each generation test a fresh program directory (via home) with the fixture template set,
 * and a newly written empty catalog opened the way the program opens it. The catalog's preferences
 * are confirmed, and its front page is set to index.htm in storeDir. SetUp does these steps in
 * order: the theme directory exists before the document is pointed at it, and the preferences are
 * set only after Open. The helpers put rows straight into the catalog's tables and run
 * GenerateStore on the opened document. StoreFiles and TemporaryFiles then read the result back
 * from disk, so tests can compare a run's files before and after.
 */
#pragma once

#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "generate/GenerationRun.h"
#include "imaging/Imaging.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Catalog.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

// A program directory with the fixture template set, a fresh catalog opened
// as the program opens it, and helpers to fill it and to look at the store.
namespace storemill::test {

// STOREMILL_SOURCE_DIR is joined to the literal by the preprocessor, so it must expand to a string
// literal. The result always ends in a slash before relative.
inline QString GenerateDataPath(const QString& relative) {
    return QStringLiteral(STOREMILL_SOURCE_DIR "/tests/data/generate/") + relative;
}

// A missing or unreadable file gives an empty array, so a caller cannot tell it from an empty
// file.
inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A photograph as the catalog stores it: width x height pixels.
inline QByteArray StoredPhoto(int width, int height) {
    // Three bytes per pixel: a 400 x 200 photo is 240000 bytes. The (i * 7) % 251 pattern keeps
    // every byte in 0..250 and varies from byte to byte.
    QByteArray pixels(width * height * 3, '\0');
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 7) % 251);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The encoded bytes are what tests put into an item's Photo field.
    const auto bitmap = imaging::FromPixels(width, height, 3, pixels);
    EXPECT_TRUE(bitmap.Ok());
    const auto stored = imaging::EncodeForStore(bitmap.Value());
    EXPECT_TRUE(stored.Ok());
    return stored.Value();
}

// Owns the catalog for one test: SetUp opens it and TearDown closes it, so each test starts from
// an empty catalog.
class GenerateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding comes first; every later step writes under paths taken from home or
        // shell::App().
        home.Seed();
        // The fixture template set: small skeletons with every tag, and the
        // default set's graphics.
        themeDir = shell::App().appDir + QStringLiteral("templates/fixture/");
        // QFile::copy does not overwrite an existing file, so only names not already in the theme
        // directory are copied. The default set's GIFs therefore never replace a fixture file of
        // the same name.
        QDir().mkpath(themeDir);
        for (const QString& name : QDir(GenerateDataPath(QStringLiteral("templates/fixture"))).entryList(QDir::Files))
            QFile::copy(GenerateDataPath(QStringLiteral("templates/fixture/")) + name, themeDir + name);
        const QDir defaults(shell::App().defaultTemplateDir);
        for (const QString& name : defaults.entryList({QStringLiteral("*.gif")}, QDir::Files))
            QFile::copy(defaults.filePath(name), themeDir + name);

        storeDir = home.Path(QStringLiteral("store/"));
        catalog = home.Path(QStringLiteral("shop.smc"));
        // Any catalog left at this path is removed first, so WriteEmptyCatalog starts from
        // nothing.
        QFile::remove(catalog);
        store::WriteEmptyCatalog(catalog);
        // Open is given the path through shell::App().catalogPath, which is set first so that both
        // name the same file.
        shell::App().catalogPath = catalog;
        opened.Open(shell::App().catalogPath);
        opened.Document().SetThemeDirectory(themeDir);
        // With "Preferences Set" false a run refuses to start (see
        // UnconfirmedPreferencesTouchNothing). "HTML File" places the store front inside storeDir,
        // so every generated file lands under storeDir.
        SetPrefs({{"Preferences Set", true},
                  {"HTML File", storeDir + QStringLiteral("index.htm")},
                  {"Store Name", QStringLiteral("Kitchen & Co")},
                  {"Images Path To Theme Dir", themeDir}});
    }

    void TearDown() override { opened.Close(); }

    test::OpenedCatalog opened;

    // Every change goes between one BeginEdit and one Update. Names are Latin-1 C strings,
    // converted here, so callers can write plain literals.
    void SetPrefs(std::initializer_list<std::pair<const char*, QVariant>> values) {
        store::Preferences& prefs = opened.Document().Prefs();
        prefs.BeginEdit();
        for (const auto& [name, value] : values)
            prefs.Set(QString::fromLatin1(name), value);
        prefs.Update();
    }

    store::Database& Db() { return opened.Document().Db(); }

    // Ordering on with cookies, the scripts served from the catalog's CGI
    // address, listings in two columns.
    void SetOrderingWithCookies() {
        // Sets ordering with cookies, the server script preferences and two columns for listings
        // and for sub categories.
        SetPrefs({{"Order Enabled", true},
                  {"Order Use Cookies", true},
                  // With a certificate the run has no message of its own to tell.
                  {"Server Billing Certificate", QStringLiteral("/home/shop/merchant.pem")},
                  {"Server Script Name", QStringLiteral("stmill.cgi")},
                  {"Server Type", QStringLiteral("UNIX")},
                  {"Server URL To Catalog CGI", QStringLiteral("http://shop.example/cgi-bin/")},
                  {"Preferences number of columns", 2},
                  {"Preferences number of subcat columns", 2}});
    }

    // Returns the new row's counter. Tests build page names from it, such as cat<counter>.htm.
    qint64 AddCategory(const QString& name, const QVariant& description = QString(),
                       const QVariant& welcome = QVariant(), bool labelAsNew = false, bool disabled = false) {
        return Db().InsertRow(QString::fromLatin1(store::kCategoriesTable),
                              store::Row{{QStringLiteral("Category"), name},
                                         {QStringLiteral("Description"), description},
                                         {QStringLiteral("Welcome"), welcome},
                                         {QStringLiteral("Label As New"), labelAsNew},
                                         {QStringLiteral("Disabled"), disabled}});
    }

    // The sub category is tied to its category by the category's name, not by its counter.
    qint64 AddSubCategory(const QString& category, const QString& name, const QVariant& description = QString(),
                          const QVariant& welcome = QVariant(), bool labelAsNew = false, bool disabled = false) {
        return Db().InsertRow(QString::fromLatin1(store::kSubCategoriesTable),
                              store::Row{{QStringLiteral("Category"), category},
                                         {QStringLiteral("Sub Category"), name},
                                         {QStringLiteral("Description"), description},
                                         {QStringLiteral("Welcome"), welcome},
                                         {QStringLiteral("Label As New"), labelAsNew},
                                         {QStringLiteral("Disabled"), disabled}});
    }

    // Any [products] field by name; the item starts as changed.
    qint64 AddItem(const QString& category, const QVariant& subCategory, const QString& name,
                   std::initializer_list<std::pair<QString, QVariant>> fields = {}) {
        // The extra fields are applied after these four, so a caller can override any of them, the
        // changed mark included.
        store::Row row{{QStringLiteral("Category"), category},
                       {QStringLiteral("Sub Category"), subCategory},
                       {QStringLiteral("Product Name"), name},
                       {QStringLiteral("changed"), true}};
        for (const auto& [field, value] : fields)
            row.Set(field, value);
        return Db().InsertRow(QString::fromLatin1(store::kProductsTable), row);
    }

    void AddOption(qint64 item, const QString& option, const QString& value, double difference) {
        Db().InsertRow(QString::fromLatin1(store::kOptionsProductTable),
                       store::Row{{QStringLiteral("Product ID"), item},
                                  {QStringLiteral("Option"), option},
                                  {QStringLiteral("Option Value"), value},
                                  {QStringLiteral("Price Difference"), difference}});
    }

    // Only the one named field of the row with this counter is updated. Other marks such as
    // "changed" stay as they were unless set the same way.
    void SetItem(qint64 item, const QString& field, const QVariant& value) {
        Db().UpdateRows(QString::fromLatin1(store::kProductsTable), store::Row{{field, value}},
                        QStringLiteral("[Counter] = ?"), {item});
    }

    generate::RunResult Generate() { return generate::GenerateStore(opened.Document()); }

    QString Store(const QString& relative) const { return storeDir + relative; }
    // Reads through ReadBytes, so a page that does not exist gives an empty string.
    QString Page(const QString& relative) const { return QString::fromUtf8(ReadBytes(Store(relative))); }

    // Every file under the store directory with its modification time.
    std::map<QString, QDateTime> StoreFiles() const {
        // Keyed by path relative to storeDir and ordered by name. Two snapshots compare equal only
        // if the same files exist with the same modification times.
        std::map<QString, QDateTime> files;
        // Hidden files and subdirectories such as items/, images/ and cgi-bin/ are included.
        QDirIterator it(storeDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[QDir(storeDir).relativeFilePath(path)] = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
        }
        return files;
    }

    // Files left over from page writes.
    QStringList TemporaryFiles() const {
        // Any .tmp name counts, the preview's parked front page included.
        QStringList found;
        for (const auto& [name, time] : StoreFiles()) {
            if (name.endsWith(QStringLiteral(".tmp")))
                found << name;
        }
        return found;
    }

    TempHome home;
    // Receives every message the run shows when no observer is given. Tests queue answers on it
    // and read back what it was asked.
    ScriptedPrompter prompter;
    QString themeDir;
    QString storeDir;
    QString catalog;
};

} // namespace storemill::test

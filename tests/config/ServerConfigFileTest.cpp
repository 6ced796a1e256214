/*
 * Tests the reading and writing of a server configuration file, an INI-style profile with a
 * "Server Configuration" section. It also tests the order form and shipping tables, the card-data
 * check on the final order form, and billing text unscrambling. The fixture copies the program's
 * default catalog into a temporary folder, opens it, and installs a ScriptedPrompter. The prompter
 * answers each dialog from a queue and records its title, message and file-dialog settings. Tests
 * queue file choices and answers in the order the code asks for them, then check the recorded
 * prompts, the file contents or the stored preferences. ReadServerConfiguration returns a
 * shell::Status and leaves preferences unchanged when it refuses a file.
 */
#include "config/ServerConfigFile.h"
#include "config/BillingText.h"
#include "config/OrderTables.h"
#include "config/ServerSettings.h"
#include "shell/Profile.h"

#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;
using store::Pref;

namespace {

// A fresh catalog from the program's default catalog, with server settings.
class ServerConfigFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_home.Seed();
        const QString path = m_dir.filePath(QStringLiteral("shop.smc"));
        // The catalog is a copy, so each test works on its own file and the resource stays as it
        // is.
        ASSERT_TRUE(QFile::copy(QStringLiteral(STOREMILL_RESOURCE_DIR "/default.dat"), path));
        // This makes the copy writable by its owner, whatever permissions the resource file has.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(m_catalog.Open(path));
        shell::SetPrompter(&m_prompter);
    }
    // The prompter is a member that dies with the fixture, so it is unhooked here before any later
    // test can reach it.
    void TearDown() override { shell::SetPrompter(nullptr); }

    store::CatalogDocument& Doc() { return m_catalog.Document(); }
    QString File(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // PreferencesSet must be true, or the export stops with "Preferences Not Set". Paths are held
    // in their stored form, with backslashes and a trailing separator; the import turns "/www"
    // back into "\www\".
    void SetServerSettings() {
        Doc().ChangePreferences([](store::Preferences& p) {
            p.Set(Pref::PreferencesSet, true);
            p.Set(Pref::PublishRemoteServer, QStringLiteral("ftp.example.com"));
            p.Set(Pref::PublishLoginName, QStringLiteral("shop"));
            p.Set(Pref::PublishPassword, QStringLiteral("s3cret"));
            p.Set(Pref::PublishPathToCatalogHTML, QStringLiteral("\\www\\catalog\\"));
            p.Set(Pref::ServerPathToCatalogCGI, QStringLiteral("\\cgi-bin\\shop\\"));
            p.Set(Pref::ServerPathToHTML, QStringLiteral("\\www\\"));
            p.Set(Pref::ServerURLToHTML, QStringLiteral("http://www.example.com/"));
            p.Set(Pref::ServerURLToCatalogCGI, QStringLiteral("http://www.example.com/cgi-bin/shop/"));
            p.Set(Pref::ServerPathToSecureCGI, QStringLiteral("\\secure\\"));
            p.Set(Pref::ServerURLToSecureCGI, QStringLiteral("https://secure.example.com/"));
            p.Set(Pref::ServerType, kWindowsServer);
            p.Set(Pref::ServerScriptName, QStringLiteral("stmill.pl"));
            p.Set(Pref::ServerNTPathToCatalog, QStringLiteral("d:\\www\\catalog\\"));
            p.Set(Pref::ServerNTPathToCGI, QStringLiteral("d:\\cgi-bin\\"));
            p.Set(Pref::ServerOrderRecordsPath, QStringLiteral("/home/shop/orders"));
            p.Set(Pref::OrderProcessorTransactionKey, QStringLiteral("tk-123"));
        });
    }

    // A file holding the given lines under the section header.
    QString WriteFile(const QStringList& lines) {
        // Every call writes to the same name, so each case overwrites the file the previous one
        // left.
        const QString path = File("server.scf");
        test::WriteFileText(
            path, (QStringLiteral("[Server Configuration]\n") + lines.join(u'\n') + u'\n').toUtf8());
        return path;
    }
    // These are the six keys an import cannot do without. They are written the loose way a
    // provider might send them: a mixed-case host, forward slashes without a trailing one, and
    // URLs without a final slash. The tests then check how each is normalised.
    static QStringList RequiredLines() {
        return {QStringLiteral("RemoteServer=FTP.Example.com"),
                QStringLiteral("PathToCatalogHTML=/www/catalog"),
                QStringLiteral("PathToCatalogCGI=/cgi-bin"),
                QStringLiteral("PathToHTML=/www"),
                QStringLiteral("URLToHTML=HTTP://www.example.com"),
                QStringLiteral("URLToCatalogCGI=http://www.example.com/cgi-bin")};
    }

    test::TempHome m_home;
    QTemporaryDir m_dir;
    test::OpenedCatalog m_catalog;
    test::ScriptedPrompter m_prompter;
};

} // namespace

TEST_F(ServerConfigFileTest, ExportThenImportRestoresTheSettings) {
    SetServerSettings();
    const QString file = File("round.scf");
    m_prompter.QueueFile(file);
    // The file does not exist yet, so there is no overwrite question and this answer goes to the
    // password-and-key question.
    m_prompter.QueueAnswer(shell::Answer::Yes); // write the password and key
    ExportServerConfiguration(Doc());
    EXPECT_EQ(m_prompter.Titles().last(), QStringLiteral("Configuration Complete"));
    EXPECT_EQ(shell::ReadProfileValue(file, kServerConfigSection, QStringLiteral("ServerType"), {}),
              kWindowsServer);

    // The record is copied before the fields are blanked, so the comparison after the import sees
    // the exported values.
    const store::Row before = Doc().Prefs().Record();
    Doc().ChangePreferences([](store::Preferences& p) {
        for (const Pref field :
             {Pref::PublishRemoteServer, Pref::PublishPassword, Pref::ServerType, Pref::ServerURLToSecureCGI,
              Pref::OrderProcessorTransactionKey, Pref::ServerOrderRecordsPath})
            p.Set(field, QString());
    });
    ASSERT_TRUE(ReadServerConfiguration(Doc(), file));
    const store::Preferences& prefs = Doc().Prefs();
    for (const Pref field :
         {Pref::PublishRemoteServer, Pref::PublishLoginName, Pref::PublishPassword,
          Pref::PublishPathToCatalogHTML, Pref::ServerPathToCatalogCGI, Pref::ServerPathToHTML,
          Pref::ServerURLToHTML, Pref::ServerURLToCatalogCGI, Pref::ServerPathToSecureCGI,
          Pref::ServerURLToSecureCGI, Pref::ServerType, Pref::ServerScriptName, Pref::ServerNTPathToCatalog,
          Pref::ServerNTPathToCGI, Pref::PreferencesPerlPath, Pref::PreferencesSendmailPath,
          Pref::ServerOrderRecordsPath, Pref::OrderProcessorTransactionKey}) {
        SCOPED_TRACE(store::PrefName(field).toStdString());
        // The per-field values in the copied row are looked up by the preference's name.
        EXPECT_EQ(prefs.Text(field), before.Text(store::PrefName(field)));
    }
    // A successful import clears PreferencesSet and switches on OrderEnabled and
    // ServerForceCGIUpdate.
    EXPECT_FALSE(prefs.Bool(Pref::PreferencesSet));
    EXPECT_TRUE(prefs.Bool(Pref::OrderEnabled));
    EXPECT_TRUE(prefs.Bool(Pref::ServerForceCGIUpdate));

    // Until the preferences are confirmed again the export refuses.
    m_prompter.QueueFile(File("again.scf"));
    ExportServerConfiguration(Doc());
    EXPECT_EQ(m_prompter.Titles().last(), QStringLiteral("Preferences Not Set"));
    // The refused export does not create the file it was pointed at.
    EXPECT_FALSE(QFile::exists(File("again.scf")));
}

TEST_F(ServerConfigFileTest, SecretsStayOutUnlessTheMerchantAgrees) {
    SetServerSettings();
    const QString file = File("nosecret.scf");
    // An older export left a password in the file; another section is the merchant's own.
    test::WriteFileText(file, "[Notes]\nwho=hosting desk\n[Server Configuration]\nPassword=old\n");
    m_prompter.QueueFile(file);
    m_prompter.QueueAnswer(shell::Answer::Yes); // overwrite
    m_prompter.QueueAnswer(shell::Answer::No);  // but no secrets
    ExportServerConfiguration(Doc());
    const QStringList titles = m_prompter.Titles();
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles[0], QStringLiteral("Overwrite File?"));
    EXPECT_EQ(titles[1], QStringLiteral("Write Password?"));
    // Messages()[1] is the password question, whose safe answer is No.
    EXPECT_EQ(m_prompter.Messages()[1].safeAnswer, shell::Answer::No);
    // The fallback "?" would come back if the key were absent. An empty result shows the key is
    // written, with no value.
    EXPECT_EQ(
        shell::ReadProfileValue(file, kServerConfigSection, QStringLiteral("Password"), QStringLiteral("?")),
        QString());
    EXPECT_EQ(shell::ReadProfileValue(file, kServerConfigSection, QStringLiteral("TransactionKey"), {}),
              QString());
    EXPECT_EQ(shell::ReadProfileValue(file, kServerConfigSection, QStringLiteral("LoginName"), {}),
              QStringLiteral("shop"));
    // Other sections of an existing file survive the export.
    EXPECT_EQ(shell::ReadProfileValue(file, QStringLiteral("Notes"), QStringLiteral("who"), {}),
              QStringLiteral("hosting desk"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The raw bytes are searched too, so the password appears nowhere in the file, under any key.
    EXPECT_FALSE(written.readAll().contains("s3cret"));
}

TEST_F(ServerConfigFileTest, ExportOverAnExistingFileNeedsYes) {
    SetServerSettings();
    const QString file = File("keep.scf");
    test::WriteFileText(file, "[Notes]\nwho=desk\n");
    m_prompter.QueueFile(file);
    m_prompter.QueueAnswer(shell::Answer::No);
    ExportServerConfiguration(Doc());
    // The overwrite question defaults to No. Answering No leaves the file without the server
    // section.
    EXPECT_EQ(m_prompter.Messages().front().defaultAnswer, shell::Answer::No);
    EXPECT_EQ(shell::ReadProfileValue(file, kServerConfigSection, QStringLiteral("RemoteServer"), {}),
              QString());
}

TEST_F(ServerConfigFileTest, ImportNormalisesAndMaps) {
    struct Case {
        QStringList extra;
        Pref field;
        const char* expected;
    };
    // The cases run in order against one catalog, so each import lands on what the previous one
    // stored. The host is lower-cased, while the URL keeps its scheme's case and gains a trailing
    // slash. An .exe script name comes back as stmill.pl, while .cgi is kept. Linux maps to
    // "UNIX", and a bare "Windows" maps to the full label.
    const Case cases[] = {
        {{}, Pref::PublishRemoteServer, "ftp.example.com"},
        {{}, Pref::ServerPathToHTML, "\\www\\"},
        {{}, Pref::ServerURLToHTML, "HTTP://www.example.com/"},
        {{}, Pref::PreferencesPerlPath, "/usr/bin/perl"},
        {{}, Pref::PreferencesSendmailPath, "/usr/lib/sendmail"},
        {{}, Pref::ServerPathToSecureCGI, ""},
        {{"ServerScriptName=stmill.exe"}, Pref::ServerScriptName, "stmill.pl"},
        {{}, Pref::ServerScriptName, "stmill.pl"},
        {{"ServerScriptName=stmill.cgi"}, Pref::ServerScriptName, "stmill.cgi"},
        {{"ServerType=Linux"}, Pref::ServerType, "UNIX"},
        {{"ServerType=Windows"}, Pref::ServerType, "Windows (NT,95,98)"},
        {{"ServerType=Windows (NT,95,98)"}, Pref::ServerType, "Windows (NT,95,98)"},
        {{"PathToPerl= /opt/perl "}, Pref::PreferencesPerlPath, "/opt/perl"},
        {{"PathToSecureCGI=/secure", "URLToSecureCGI=https://s.example.com"},
         Pref::ServerURLToSecureCGI,
         "https://s.example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.join(u' ').toStdString());
        ASSERT_TRUE(ReadServerConfiguration(Doc(), WriteFile(RequiredLines() + c.extra)));
        EXPECT_EQ(Doc().Prefs().Text(c.field), QString::fromUtf8(c.expected));
    }
    // None of these imports raised any prompt.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The Windows paths and the order records path are not overwritten when the file leaves them out.
TEST_F(ServerConfigFileTest, ImportKeepsWindowsPathsAndRecordsWhenAbsent) {
    Doc().ChangePreferences([](store::Preferences& p) {
        p.Set(Pref::ServerNTPathToCatalog, QStringLiteral("e:\\shop\\"));
        p.Set(Pref::ServerOrderRecordsPath, QStringLiteral("/home/orders"));
    });
    ASSERT_TRUE(ReadServerConfiguration(Doc(), WriteFile(RequiredLines())));
    EXPECT_EQ(Doc().Prefs().Text(Pref::ServerNTPathToCatalog), QStringLiteral("e:\\shop\\"));
    EXPECT_EQ(Doc().Prefs().Text(Pref::ServerOrderRecordsPath), QStringLiteral("/home/orders"));
}

TEST_F(ServerConfigFileTest, ImportRefusesBrokenFiles) {
    struct Case {
        const char* replace; // key=value that replaces the required line of that key ("" drops it)
        const char* key;
        const char* messageStart;
    };
    const Case cases[] = {
        {"", "RemoteServer", "The service provider configuration file you specified is either incomplete"},
        {"", "URLToCatalogCGI", "The service provider configuration file you specified is either incomplete"},
        {"PathToCatalogHTML=www", "PathToCatalogHTML",
         "The value specified as the path to the catalog HTML directory must be a full path"},
        {"PathToCatalogCGI=cgi", "PathToCatalogCGI",
         "The value specified as the 'path to the catalog cgi directory'"},
        {"PathToHTML=www", "PathToHTML", "The value specified as the 'path to the HTML directory'"},
        {"URLToHTML=http:/", "URLToHTML",
         "The value specified as the 'full URL to the HTML directory' is invalid."},
        {"URLToHTML=ftp://www.example.com", "URLToHTML",
         "The value specified as the  'full URL to the HTML directory' is invalid."},
        {"URLToCatalogCGI=www", "URLToCatalogCGI",
         "The value specified as the 'full URL to the catalog CGI' is invalid."},
        {"URLToCatalogCGI=https://www.example.com", "URLToCatalogCGI",
         "The value specified as the  'full URL to the catalog CGI' is invalid."},
    };
    // A successful import would clear PreferencesSet, so finding it still true after each refused
    // file shows nothing was stored.
    Doc().ChangePreferences([](store::Preferences& p) { p.Set(Pref::PreferencesSet, true); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        QStringList lines;
        for (const QString& line : RequiredLines())
            lines << (line.startsWith(QString::fromUtf8(c.key) + u'=') ? QString::fromUtf8(c.replace) : line);
        const shell::Status read = ReadServerConfiguration(Doc(), WriteFile(lines));
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.ErrorText().startsWith(QString::fromUtf8(c.messageStart)))
            << read.ErrorText().toStdString();
        EXPECT_EQ(read.Error().title, QStringLiteral("Invalid Configuration File"));
        EXPECT_TRUE(Doc().Prefs().Bool(Pref::PreferencesSet)) << "nothing is stored";
    }
}

TEST_F(ServerConfigFileTest, IncompleteSecureServerIsDroppedWithAWarning) {
    // A secure path without its URL is dropped after an "Incorrect Setting" warning, and the
    // import still succeeds.
    ASSERT_TRUE(
        ReadServerConfiguration(Doc(), WriteFile(RequiredLines() << QStringLiteral("PathToSecureCGI=/s"))));
    ASSERT_EQ(m_prompter.Titles(), QStringList{QStringLiteral("Incorrect Setting")});
    EXPECT_EQ(Doc().Prefs().Text(Pref::ServerPathToSecureCGI), QString());

    const shell::Status bad = ReadServerConfiguration(
        Doc(), WriteFile(RequiredLines() << QStringLiteral("PathToSecureCGI=/s")
                                         << QStringLiteral("URLToSecureCGI=http://s.example.com")));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(
        bad.ErrorText().startsWith(QStringLiteral("The value specified as the 'full URL to the secure CGI")));
}

TEST_F(ServerConfigFileTest, ImportFromTheMenuReportsCompletion) {
    m_prompter.QueueFile(WriteFile(RequiredLines()));
    ImportServerConfiguration(Doc());
    ASSERT_EQ(m_prompter.Titles(), QStringList{QStringLiteral("Configuration Complete")});
    ASSERT_EQ(m_prompter.Dialogs().size(), 1u);
    // The filter pairs a label with a pattern using "|"; the dialog opens in the temporary folder
    // that holds both the catalog and the file.
    EXPECT_EQ(m_prompter.Dialogs()[0].filter, QStringLiteral("Storemill Config Files (*.scf)|*.scf"));
    EXPECT_EQ(m_prompter.Dialogs()[0].directory, m_dir.path());
}

// The order form rows are rewritten per form, numbered from 1, and the
// shipping ranges replaced as a whole.
TEST_F(ServerConfigFileTest, OrderTablesAreRewrittenAtOnce) {
    // false reads the final order form and true the initial one; "EMAIL" is already taken by a
    // field of the stock final form.
    const std::vector<store::OrderFormField> final = ReadOrderFields(Doc(), false);
    ASSERT_FALSE(final.empty());
    EXPECT_FALSE(OrderFieldNameFree(Doc(), QStringLiteral("EMAIL")));
    std::vector<store::OrderFormField> initial(2);
    initial[0].name = QStringLiteral("Gift Message ");
    initial[0].size = 40;
    initial[0].maxLength = 200;
    initial[1].name = QStringLiteral("Delivery");
    initial[1].groupDivider = true;
    WriteOrderFields(Doc(), true, initial);
    std::swap(initial[0], initial[1]);
    // The second write replaces the first rather than adding to it. Rows come back numbered from 1
    // in the order written.
    WriteOrderFields(Doc(), true, initial);
    const std::vector<store::OrderFormField> stored = ReadOrderFields(Doc(), true);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, QStringLiteral("Delivery"));
    EXPECT_EQ(stored[0].order, 1);
    EXPECT_EQ(stored[1].name, QStringLiteral("Gift Message"));
    // The name is trimmed, and the field name is derived from it as "gift_message".
    EXPECT_EQ(stored[1].fieldName, QStringLiteral("gift_message"));
    EXPECT_EQ(stored[1].order, 2);
    EXPECT_EQ(stored[1].maxLength, 200);
    EXPECT_EQ(ReadOrderFields(Doc(), false).size(), final.size()) << "the final form is untouched";
    // A group divider such as "Delivery" does not count as a tax field.
    EXPECT_TRUE(TaxFieldNames(Doc()).contains(QStringLiteral("Gift Message")));
    EXPECT_FALSE(TaxFieldNames(Doc()).contains(QStringLiteral("Delivery")));

    const std::vector<ShippingRange> ranges{{10, 50, 5, false}, {0, 10, 2.5, false}, {50, 1000, 3, true}};
    // The ranges are written out of order and read back sorted by their first value: 0, 10, 50.
    WriteShippingRanges(Doc(), ranges);
    EXPECT_EQ(ReadShippingRanges(Doc()), (std::vector<ShippingRange>{ranges[1], ranges[0], ranges[2]}));
}

// Card data is told by the final form's input fields only, by label or name.
TEST_F(ServerConfigFileTest, CardDataIsToldByTheFinalFormsFields) {
    // This checks the stock final form, before any case below replaces it.
    EXPECT_TRUE(FinalFormAsksForCardData(Doc())) << "the standard final form asks for the card number";
    struct Case {
        const char* label;
        bool divider;
        bool initial;
        bool card;
    };
    // CVV and Expiry Month count as card data. A divider labelled "Payment Card" does not, and
    // neither does "Credit Card Number" when it sits on the initial form.
    const Case cases[] = {
        {"Delivery Notes", false, false, false},    {"CVV", false, false, true},
        {"Expiry Month", false, false, true},       {"Payment Card", true, false, false},
        {"Credit Card Number", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        store::OrderFormField field;
        field.name = QString::fromUtf8(c.label);
        field.groupDivider = c.divider;
        // Both forms are rewritten in every case, so only this case's field exists, on the form
        // under test.
        WriteOrderFields(Doc(), true, c.initial ? std::vector{field} : std::vector<store::OrderFormField>{});
        WriteOrderFields(Doc(), false, c.initial ? std::vector<store::OrderFormField>{} : std::vector{field});
        EXPECT_EQ(FinalFormAsksForCardData(Doc()), c.card);
    }
}

// Billing text scrambled by the order scripts' own routine unscrambles here.
TEST(BillingText, UnscramblesWhatTheOrderScriptsScramble) {
    const QString plain = QStringLiteral("Credit Card Number: 4111 1111 1111 1111\nExpiration Date: 12/29");
    QProcess perl;
    // perl must be on the PATH. The script loads the order library, slurps standard input as raw
    // bytes and prints what ShiftText makes of it.
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-e"),
                QStringLiteral("require $ARGV[0]; binmode STDIN; binmode STDOUT; local $/; "
                               "print Stmill::Order::ShiftText(1, <STDIN>);"),
                QStringLiteral(STOREMILL_SOURCE_DIR "/resources/cgi/stmill_order_lib.pl")});
    ASSERT_TRUE(perl.waitForStarted());
    // The text is sent as Latin-1 bytes, one byte per character, which is why the scrambled output
    // must be the same length.
    perl.write(plain.toLatin1());
    perl.closeWriteChannel();
    ASSERT_TRUE(perl.waitForFinished());
    ASSERT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();
    const QByteArray scrambled = perl.readAllStandardOutput();
    ASSERT_EQ(scrambled.size(), plain.size());
    const shell::Result<QString> unscrambled =
        UnscrambleBillingText(QStringLiteral("  ") + QString::fromLatin1(scrambled) + QStringLiteral("\n"));
    ASSERT_TRUE(unscrambled) << unscrambled.ErrorText().toStdString();
    EXPECT_EQ(unscrambled.Value(), plain);
}

TEST(BillingText, TextThatWasNeverScrambledIsNamedAsSuch) {
    for (const QString& pasted :
         {QStringLiteral("\x01\x02"), QStringLiteral("A\x03"), QStringLiteral("€uro")}) {
        const shell::Result<QString> result = UnscrambleBillingText(pasted);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.ErrorText().contains(QStringLiteral("not scrambled billing information")));
    }
    // Text of only spaces is not an error; it unscrambles to an empty string.
    const shell::Result<QString> empty = UnscrambleBillingText(QStringLiteral("   "));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.Value(), QString());
}

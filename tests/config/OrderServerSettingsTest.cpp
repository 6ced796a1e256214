/*
 * Table-driven GoogleTest checks for the order-form, tax and shipping, and server settings logic.
 * Each test builds form structs from C strings, runs a Validate-style function or a pure helper,
 * and compares the result with expected values. Failures are compared through ExpectFailure, which
 * treats an empty expected message start as "no failure wanted". The Windows server test installs
 * a local ScriptedPrompter as the global prompter and queues answers in the order the questions
 * are asked. It removes the prompter before any assertion can end the test early.
 */
#include "config/OrderingSettings.h"
#include "config/ServerSettings.h"
#include "config/TaxShipping.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;

namespace {

// What a table case expects of Validate: nothing (empty message) or the
// failure's message start, title and control.
struct Expected {
    // Matched as a prefix of the failure message, so long messages only need their opening words
    // here.
    const char* messageStart = "";
    const char* title = "";
    const char* control = "";
};

// Decides on messageStart alone. When it is empty, title and control are ignored and any failure
// fails the test. Otherwise ASSERT_TRUE returns from this helper, not the calling test, when no
// failure came back; then the message is prefix-matched and title and control are compared
// exactly.
void ExpectFailure(const std::optional<shell::Failure>& failure, const Expected& expected) {
    if (QString::fromUtf8(expected.messageStart).isEmpty()) {
        // The streamed text is only evaluated when the expectation fails, which is exactly when
        // failure holds a value, so the dereference is never reached on success.
        EXPECT_FALSE(failure) << failure->message.toStdString();
        return;
    }
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.startsWith(QString::fromUtf8(expected.messageStart)))
        << failure->message.toStdString();
    EXPECT_EQ(failure->title, QString::fromUtf8(expected.title));
    EXPECT_EQ(failure->control, QString::fromUtf8(expected.control));
}

} // namespace

// The table also shows which check wins when several could fail. A group named "a/b" still fails
// on its special character. A group named "Shipping" with size 0 and max length 999 passes, so
// size and length are not checked for group headings.
TEST(OrderingSettings, FieldFormIsCheckedInOrder) {
    const Expected noName{"You must supply a name for this field.", "Illegal Characters", "txtName"};
    const Expected special{"Field names may not contain", "Illegal Characters", "txtName"};
    const Expected size{"The field size must be a number between 1 and 75.", "Illegal Setting", "txtSize"};
    const Expected length{"The max length value must be a number between 1 and 250.", "Illegal Setting",
                          "txtMaxLength"};
    const Expected taken{"An order form field or group with that name already exists", "Illegal Name",
                         "txtName"};
    struct Case {
        const char* name;
        bool group;
        const char* size;
        const char* maxLength;
        bool existing;
        const char* original;
        Expected expected;
    };
    // Boundaries are covered on both sides: size 0 and 76 fail while 1 and 75 pass, and max length
    // 251 fails while 1 and 250 pass. A non-numeric size such as "abc" also fails.
    const Case cases[] = {
        {"  ", false, "25", "35", false, "", noName},
        {"Card|Number", false, "25", "35", false, "", special},
        {"Don't", false, "25", "35", false, "", special},
        {"a/b", true, "25", "35", false, "", special},
        {"Phone", false, "76", "35", false, "", size},
        {"Phone", false, "0", "35", false, "", size},
        {"Phone", false, "abc", "35", false, "", size},
        {"Phone", false, "75", "251", false, "", length},
        {"Phone", false, "75", "250", false, "", {}},
        {"Phone", false, "1", "1", false, "", {}},
        // A group heading keeps whatever its disabled boxes hold.
        {"Shipping", true, "0", "999", false, "", {}},
        // "Email" is stored, in any case.
        {"email", false, "25", "35", false, "", taken},
        {" Email ", false, "25", "35", false, "", taken},
        // Renaming a field to its own name in other capitals asks nothing.
        {"EMAIL", false, "25", "35", true, "Email", {}},
        {"Email", false, "25", "35", true, "Phone", taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last member is the name lookup. It reports a name as free unless it equals "email"
        // ignoring case, so only "Email" counts as stored. " Email " still fails although the
        // lambda does not trim, so the name reaches the lookup without its spaces. When existing
        // is set and the new name matches original in other capitals, the lookup is not asked at
        // all.
        OrderFieldForm form{QString::fromUtf8(c.name),
                            c.group,
                            QString::fromUtf8(c.size),
                            QString::fromUtf8(c.maxLength),
                            false,
                            c.existing,
                            QString::fromUtf8(c.original),
                            [](const QString& name) { return name.toLower() != QStringLiteral("email"); }};
        ExpectFailure(Validate(form), c.expected);
    }
}

// Unlike the table, this test matches the whole message. The name lookup is left
// default-constructed because the character check fails before uniqueness matters.
TEST(OrderingSettings, SpecialCharacterMessageListsTheCharacters) {
    const auto failure = Validate(OrderFieldForm{
        QStringLiteral("<b>"), false, QStringLiteral("1"), QStringLiteral("1"), false, false, QString(), {}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message,
              QStringLiteral("Field names may not contain the following special characters: "
                             "\n\n<   >   '   \\   /   \"  |\n\nPlease remove these special "
                             "characters from the field name."));
}

// Labels are trimmed and lower-cased, and inner spaces become underscores, so " Credit Card Number
// " gives "credit_card_number".
TEST(OrderingSettings, FieldNamesComeFromLabels) {
    EXPECT_EQ(OrderFieldName(QStringLiteral(" Credit Card Number ")), QStringLiteral("credit_card_number"));
    EXPECT_EQ(OrderFieldName(QStringLiteral("Zip")), QStringLiteral("zip"));
}

// The expected braces follow CartOptionsEnabling's member order. The both-on row is identical to
// the merchant-only row, so the merchant service takes precedence when both flags are set.
TEST(OrderingSettings, ServicesExcludeEachOther) {
    struct Case {
        bool merchant, secure;
        CartOptionsEnabling expected;
    };
    const Case cases[] = {
        {false, false, {true, true, true, false, false}},
        {true, false, {false, true, false, true, false}},
        {false, true, {false, false, true, false, true}},
        {true, true, {false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        // The two bools are streamed without a separator, so a trace reads for example "10" for
        // merchant only.
        SCOPED_TRACE(testing::Message() << c.merchant << c.secure);
        const CartOptionsEnabling e = EnablingOf({c.merchant, c.secure});
        EXPECT_EQ(e.finalAndPostForms, c.expected.finalAndPostForms);
        EXPECT_EQ(e.merchantBox, c.expected.merchantBox);
        EXPECT_EQ(e.secureBox, c.expected.secureBox);
        EXPECT_EQ(e.merchantButton, c.expected.merchantButton);
        EXPECT_EQ(e.secureButton, c.expected.secureButton);
    }
}

// Positions are 1-based. Up is enabled except on the first row and down except on the last. A
// selection of 0 enables neither, whether the list is empty or holds three rows.
TEST(OrderingSettings, MoveButtonsFollowTheSelection) {
    struct Case {
        int selected, count;
        bool up, down;
    };
    const Case cases[] = {{1, 3, false, true},  {2, 3, true, true},   {3, 3, true, false},
                          {1, 1, false, false}, {0, 0, false, false}, {0, 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << "/" << c.count);
        const MoveButtons move = MoveButtonsFor(c.selected, c.count);
        EXPECT_EQ(move.up, c.up);
        EXPECT_EQ(move.down, c.down);
    }
}

// The rate must lie in 0 to 1000 inclusive, yet the non-numeric "x" passes. When both fields are
// bad, as with "2000" and "<MI>", the locations message is the one reported. Empty locations with
// rate 0 are accepted.
TEST(TaxShipping, SalesTaxFormIsChecked) {
    const Expected locations{
        "Locations may not contain the following special characters: ", "Illegal Characters", "Text1"};
    const Expected rate{"Valid sales tax value range from 0% to 1000%", "Illegal Characters", "STaxText"};
    struct Case {
        const char* rate;
        const char* values;
        Expected expected;
    };
    const Case cases[] = {
        {"6", "MI,Michigan,Mich", {}}, {"1000", "MI", {}}, {"0", "", {}},
        {"1001", "MI", rate},          {"-1", "MI", rate}, {"6", "MI|OH", locations},
        {"2000", "<MI>", locations},   {"x", "MI", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        ExpectFailure(Validate(SalesTaxForm{QString::fromUtf8(c.rate), QString::fromUtf8(c.values),
                                            QStringLiteral("State"), false}),
                      c.expected);
    }
}

// Low must be strictly below high, compared as numbers. "5" against "5.0" counts as equal, and two
// empty fields also count as equal. A high of "10abc" still reads as above a low of 0, so trailing
// text does not cause a failure.
TEST(TaxShipping, ShippingRangeMustRise) {
    const Expected greater{"The low value must not be greater than the high value..", "Invalid Value",
                           "txtLow"};
    const Expected equal{"The low value must not be equal to the high value..", "Invalid Value", "txtLow"};
    struct Case {
        const char* low;
        const char* high;
        Expected expected;
    };
    const Case cases[] = {{"0", "0", equal},  {"", "", equal},    {"10", "5", greater},
                          {"1.7", "5.2", {}}, {"0", "10abc", {}}, {"5", "5.0", equal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        ExpectFailure(Validate(ShippingValueForm{QString::fromUtf8(c.low), QString::fromUtf8(c.high),
                                                 QStringLiteral("4"), false}),
                      c.expected);
    }
    // RangeOf turns the three texts into numbers and keeps the flag, so the parsed values must
    // compare exactly equal to the literals.
    const ShippingRange range =
        RangeOf({QStringLiteral("1.7"), QStringLiteral("5.2"), QStringLiteral("12.5"), true});
    EXPECT_EQ(range, (ShippingRange{1.7, 5.2, 12.5, true}));
}

// Each row is the low text, the high text and the charge text. The price basis shows money on both
// bounds, with the currency before the number when the second units member is false and after it
// when true. The units basis drops the fraction (1.7 shows 1, 5.2 shows 5). A true range flag
// turns the charge into a percentage, and an empty basis leaves both bounds blank.
TEST(TaxShipping, ShippingListShowsTheBasisUnits) {
    const ShippingUnits dollars{QStringLiteral("$"), false, QStringLiteral("Lbs")};
    const ShippingUnits euros{QStringLiteral("EUR"), true, QStringLiteral("Kg")};
    struct Case {
        ShippingRange range;
        const char* basis;
        ShippingUnits units;
        QStringList expected;
    };
    const Case cases[] = {
        {{0, 10, 4.5, false}, "price", dollars, {"$ 0", "$ 10", "$ 4.5"}},
        {{0, 10, 4.5, false}, "price", euros, {" 0 EUR", " 10 EUR", " 4.5 EUR"}},
        {{1.7, 5.2, 3, false}, "units", dollars, {" 1 items", " 5 items", "$ 3"}},
        {{0.5, 2, 10, true}, "weight", euros, {" 0.5 Kg", " 2 Kg", " 10%"}},
        {{0, 1, 2, false}, "", dollars, {"", "", "$ 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basis);
        EXPECT_EQ(ShippingListRow(c.range, QString::fromUtf8(c.basis), c.units), c.expected);
    }
}

// "weight" and "volume" both map to index 2. For that reason the reverse direction is only checked
// as a round trip, not for a particular name.
TEST(TaxShipping, BasisMapsBothWays) {
    EXPECT_EQ(ShippingBasisIndex(QStringLiteral("price")), 0);
    EXPECT_EQ(ShippingBasisIndex(QStringLiteral("units")), 1);
    EXPECT_EQ(ShippingBasisIndex(QStringLiteral("weight")), 2);
    EXPECT_EQ(ShippingBasisIndex(QStringLiteral("volume")), 2);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(ShippingBasisIndex(ShippingBasisOf(index)), index);
}

namespace {

// Server type and script name start equal to their stored values, and the stored Perl and Sendmail
// paths are /usr/bin/perl and /usr/lib/sendmail. Only the entered paths change between cases.
ServerCgiForm UnixForm(const char* perl, const char* sendmail, const char* truePath = "") {
    ServerCgiForm form;
    form.serverType = form.storedServerType = kUnixServer;
    form.scriptName = form.storedScriptName = QStringLiteral("stmill.cgi");
    form.perlPath = QString::fromUtf8(perl);
    form.sendmailPath = QString::fromUtf8(sendmail);
    form.storedPerlPath = QStringLiteral("/usr/bin/perl");
    form.storedSendmailPath = QStringLiteral("/usr/lib/sendmail");
    form.truePathToCatHtml = QString::fromUtf8(truePath);
    return form;
}

} // namespace

TEST(ServerSettings, UnixProgramLocationsAreChecked) {
    const char* const incorrect = "Incorrect Setting";
    struct Case {
        const char* perl;
        const char* sendmail;
        const char* truePath;
        Expected expected;
        // The normalised Perl path expected after a successful check.
        const char* storedPerl; // on success
        bool forced;
    };
    const Case cases[] = {
        {"/usr/bin/perl", "/usr/lib/sendmail", "", {}, "/usr/bin/perl", false},
        {"/opt/PERL5/", "/usr/lib/sendmail", "", {}, "/opt/PERL5", true},
        {"\\usr\\bin\\perl", "/usr/lib/sendmail", "", {}, "/usr/bin/perl", false},
        {"/",
         "/usr/lib/sendmail",
         "",
         {"You must specify the path to the Perl interpreter.", incorrect, "txtPerl"}},
        {"usr/bin/perl",
         "/usr/lib/sendmail",
         "",
         {"The path to the Perl interpreter must be", incorrect, "txtPerl"}},
        {"/usr/bin/python",
         "/usr/lib/sendmail",
         "",
         {"The path to the Perl interpreter you specified", incorrect, "txtPerl"}},
        {"/usr/bin/perl", "", "", {"You must specify the path to Sendmail.", incorrect, "txtSendmail"}},
        {"/usr/bin/perl",
         "usr/sendmail",
         "",
         {"The path to Sendmail interpreter must be", incorrect, "txtSendmail"}},
        {"/usr/bin/perl",
         "/usr/bin/mail",
         "",
         {"The path to Sendmail interpreter you specified", incorrect, "txtSendmail"}},
        {"/usr/bin/perl",
         "/usr/lib/sendmail",
         "www",
         {"The true path to catalog HTML", incorrect, "txtTruePath"}},
        {"/usr/bin/perl", "/usr/lib/sendmail", "/www/shop", {}, "/usr/bin/perl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perl);
        ServerCgiForm form = UnixForm(c.perl, c.sendmail, c.truePath);
        ExpectFailure(CheckServerCgi(form), c.expected);
        if (QString::fromUtf8(c.expected.messageStart).isEmpty()) {
            EXPECT_EQ(form.perlPath, QString::fromUtf8(c.storedPerl));
            EXPECT_EQ(form.forceUpdate, c.forced);
        }
    }
    // On success the true catalog path is kept in Windows form, with slashes turned to backslashes
    // and a trailing one added: "/www/shop" becomes \www\shop\.
    ServerCgiForm form = UnixForm("/usr/bin/perl", "/usr/lib/sendmail", "/www/shop");
    ASSERT_FALSE(CheckServerCgi(form));
    EXPECT_EQ(form.truePathToCatHtml, QStringLiteral("\\www\\shop\\"));
}

// Switching the form to Windows makes CheckServerCgi first ask about the script name: Yes renames
// it to stmill.pl and No keeps stmill.cgi. On success the Unix paths are reset to /usr/bin/perl
// and /usr/lib/sendmail, even though Perl was blank and Sendmail was "/usr/sm". forceUpdate is
// also set.
TEST(ServerSettings, WindowsServerAsksAndFillsDefaults) {
    struct Case {
        const char* catalog;
        const char* cgi;
        std::vector<shell::Answer> answers; // script name question first
        Expected expected;
        const char* script;
    };
    const Expected invalid{"The Windows path to catalog directory you've specificed in invalid",
                           "Invalid Setting", "txtWinCatalog"};
    const Expected invalidCgi{"The Windows path to catalog cgi directory you've specificed in invalid",
                              "Invalid Setting", "txtWinCgi"};
    // A catalog path needs a drive letter followed by a backslash, so "c:", "c:/" and
    // "/inetpub/catalog" are invalid. A bare "c:\" root asks a second question, and only Yes
    // accepts it. A cgi path without a drive, such as "cgi", fails on its own control.
    const Case cases[] = {
        {"d:\\inetpub\\catalog", "d:\\inetpub\\cgi-bin", {shell::Answer::No}, {}, "stmill.cgi"},
        {"d:\\inetpub\\catalog", "d:\\inetpub\\cgi-bin", {shell::Answer::Yes}, {}, "stmill.pl"},
        {"c:", "d:\\cgi", {shell::Answer::No}, invalid, "stmill.cgi"},
        {"c:/", "d:\\cgi", {shell::Answer::No}, invalid, "stmill.cgi"},
        {"/inetpub/catalog", "d:\\cgi", {shell::Answer::No}, invalid, "stmill.cgi"},
        // A bare drive root is used only when the merchant says so.
        {"c:\\", "d:\\cgi", {shell::Answer::No, shell::Answer::Yes}, {}, "stmill.cgi"},
        {"c:\\", "d:\\cgi", {shell::Answer::No, shell::Answer::No}, {"", "", ""}, "stmill.cgi"},
        {"c:\\shop", "cgi", {shell::Answer::No}, invalidCgi, "stmill.cgi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        // The prompter lives on this loop's stack. It is uninstalled straight after
        // CheckServerCgi, before any ASSERT can leave the loop with a dangling global.
        test::ScriptedPrompter prompter;
        shell::SetPrompter(&prompter);
        for (const shell::Answer answer : c.answers)
            prompter.QueueAnswer(answer);
        ServerCgiForm form = UnixForm("", "/usr/sm");
        form.serverType = kWindowsServer;
        form.winPathToCatalog = QString::fromUtf8(c.catalog);
        form.winPathToCgi = QString::fromUtf8(c.cgi);
        const std::optional<shell::Failure> failure = CheckServerCgi(form);
        shell::SetPrompter(nullptr);
        EXPECT_EQ(form.scriptName, QString::fromUtf8(c.script));
        // Even the invalid-path cases must have shown the script name confirmation first, so that
        // question is asked before the paths are checked.
        ASSERT_FALSE(prompter.Messages().empty());
        EXPECT_EQ(prompter.Messages().front().title, QStringLiteral("CGI Name Confirmation"));
        // ExpectFailure reads an empty message start as "no failure". The refused drive-root case
        // fails with an empty message, so it is checked by hand and its {"", "", ""} entry goes
        // unused.
        if (std::string(c.catalog) == "c:\\" && c.answers.back() == shell::Answer::No) {
            // No returns to the box without another message.
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->message.isEmpty());
            EXPECT_EQ(failure->control, QStringLiteral("txtWinCatalog"));
            continue;
        }
        ExpectFailure(failure, c.expected);
        if (!failure) {
            EXPECT_EQ(form.perlPath, QStringLiteral("/usr/bin/perl"));
            EXPECT_EQ(form.sendmailPath, QStringLiteral("/usr/lib/sendmail"));
            EXPECT_TRUE(form.forceUpdate) << "changing the server type rewrites the scripts";
            // "d:\inetpub\catalog" gains one backslash, while "c:\" already ends with one that
            // must not be doubled.
            EXPECT_TRUE(form.winPathToCatalog.endsWith(u'\\'));
            EXPECT_FALSE(form.winPathToCatalog.endsWith(QStringLiteral("\\\\")));
        }
    }
}

TEST(ServerSettings, SecureServerNeedsBothOrNeither) {
    const char* const title = "Incorrect Setting";
    struct Case {
        const char* path;
        const char* url;
        Expected expected;
    };
    const Case cases[] = {
        {"", "", {}},
        {" ", " ", {}},
        {"/secure/cgi", "HTTPS://secure.example.com/cgi", {}},
        {"\\secure", "https://s.example.com", {}},
        {"/secure", "", {"When using a secure server, both of these settings must be provided", title, ""}},
        {"", "https://s.example.com", {"When using a secure server, both", title, ""}},
        {"secure", "https://s.example.com", {"The path to the secure cgi must be a full path", title, ""}},
        {"/secure",
         "http://s.example.com",
         {"The full URL to the secure CGI directory must be provided.", title, ""}},
        {"/secure", "https:/", {"The full URL to the secure CGI directory", title, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ExpectFailure(Validate(SecureServerForm{QString::fromUtf8(c.path), QString::fromUtf8(c.url)}),
                      c.expected);
    }
    // The address is trimmed and a slash appended, and inner backslashes are kept as they are.
    EXPECT_EQ(SecureAddressForm(QStringLiteral(" https://s.example.com\\cgi ")),
              QStringLiteral("https://s.example.com\\cgi/"));
}

// For version "3", optional HTML may not use reserved elements. "x_Amount" and "<FORM>" are
// rejected while lower-case "x_amount" passes, and version "2.5" allows "x_Amount". A blank login
// fails. "TESTING" passes validation, while LoginWarning separately flags " Testing " but not
// "shop1".
TEST(ServerSettings, MerchantOptionalTextAndLogin) {
    const Expected reserved{"The following form elements may not be used", "Invalid Optional Info Specified",
                            "txtOptional"};
    const Expected login{"You must specify a login name for this account.", "Additional information required",
                         "txtLogin"};
    struct Case {
        const char* version;
        const char* login;
        const char* optional;
        Expected expected;
    };
    const Case cases[] = {
        {"3", "shop1", "<input name=x_amount>", {}},
        {"3", "shop1", "<input name=x_Amount>", reserved},
        {"3", "shop1", "<FORM>", reserved},
        {"2.5", "shop1", "<input name=x_Amount>", {}},
        {"3", " ", "", login},
        {"3", "TESTING", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optional);
        ExpectFailure(Validate(MerchantForm{0, QString::fromUtf8(c.version), QString::fromUtf8(c.login),
                                            QString::fromUtf8(c.optional), QString()}),
                      c.expected);
    }
    EXPECT_TRUE(LoginWarning(MerchantForm{0, QStringLiteral("3"), QStringLiteral(" Testing "), {}, {}}));
    EXPECT_FALSE(LoginWarning(MerchantForm{0, QStringLiteral("3"), QStringLiteral("shop1"), {}, {}}));
}

TEST(ServerSettings, SecureServiceNeedsAnAddressAndAPaymentMethod) {
    const Expected address{"The redirect web address must be provided.", "Incorrect Setting", "txtRedirect"};
    const Expected payment{"You must specify a payment method.", "Payment method required", "chkCards"};
    struct Case {
        const char* redirect;
        bool cards, checks;
        Expected expected;
    };
    const Case cases[] = {
        {"http://shop.example.com/thanks", true, false, {}},
        {"HTTP://shop.example.com", false, true, {}},
        {"http:/", true, true, address},
        {"https://shop.example.com", true, true, address},
        {"shop.example.com", true, true, address},
        {"http://shop.example.com", false, false, payment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        ExpectFailure(Validate(SecureServiceForm{QString::fromUtf8(c.redirect), true, c.cards, c.checks}),
                      c.expected);
    }
}

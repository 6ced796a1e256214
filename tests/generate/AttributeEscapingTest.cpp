// Catalog texts that end up inside HTML attributes, and the catalog numbers and
// option values that the name rules do not keep free of markup.

#include "GenerateFixture.h"

using namespace storemill;

namespace {

// Fills every preference that reaches an attribute or a form field with quotes, ampersands or
// angle brackets. The category name carries an ampersand, and the catalog number and option values
// carry markup.
class AttributeEscaping : public test::GenerateTest {
protected:
    void SetUp() override {
        GenerateTest::SetUp();
        SetPrefs({{"Order Enabled", true},
                  {"Order Use Cookies", true},
                  {"Server URL To HTML", QStringLiteral("http://shop.example/")},
                  {"Server URL To Catalog CGI", QStringLiteral("http://shop.example/cgi-bin/")},
                  {"Server Script Name", QStringLiteral("stmill.cgi")},
                  {"Preferences display sku", true},
                  {"Preferences Display SKU On Category Pages", true},
                  {"Images Product Header", QStringLiteral("head.gif")},
                  {"Popup Text Product Header", QStringLiteral("Say \"hi\" <b>")},
                  {"Preferences META description", QStringLiteral("Pans 5\" & up")}});
        fish = AddCategory(QStringLiteral("Fish & Chips"));
        // The catalog number holds a quote, an ampersand and a tag at once, so one check covers
        // every escape.
        plain = AddItem(QStringLiteral("Fish & Chips"), QVariant(), QStringLiteral("Pan"),
                        {{QStringLiteral("Price"), 4.95},
                         {QStringLiteral("Catalog Number"), QStringLiteral("P\"1 & <b>")}});
        withOptions = AddItem(QStringLiteral("Fish & Chips"), QVariant(), QStringLiteral("Pot"),
                              {{QStringLiteral("Price"), 2}, {QStringLiteral("Weight"), 0.5}});
        AddOption(withOptions, QStringLiteral("Lid"), QStringLiteral("Glass \"clear\""), 1.5);
        // A zero-priced option value made entirely of markup.
        AddOption(withOptions, QStringLiteral("Lid"), QStringLiteral("<b style=x>Steel</b>"), 0);
    }

    // Reads a generated item page; the name uses the counter AddItem returned.
    QString ItemPage(qint64 counter) const { return Page(QStringLiteral("items/item%1.htm").arg(counter)); }

    QString CategoryPage() const { return Page(QStringLiteral("cat%1.htm").arg(fish)); }

    qint64 fish = 0;
    qint64 plain = 0;
    qint64 withOptions = 0;
};

TEST_F(AttributeEscaping, AddToCartFieldAndOptionsKeepTheirWholeValue) {
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    const QString n = QString::number(plain);
    // The hidden field's name joins the counter, item name, catalog number, category, 0 and price
    // with '|'. Each text part is escaped on its own, so a quote in the catalog number cannot end
    // the attribute early.
    const QString field =
        QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"item-") + n +
        QStringLiteral("|Pan|P&quot;1 &amp; &lt;b&gt;|Fish &amp; Chips|0|4.95\" VALUE=\"1\"");
    // The listing's small form and the item page's large one carry the same field.
    EXPECT_TRUE(ItemPage(plain).contains(field)) << ItemPage(plain).toStdString();
    const QString category = CategoryPage();
    EXPECT_TRUE(category.contains(field)) << category.toStdString();

    const QString page = ItemPage(withOptions);
    // The option value pairs the text with its price to two decimals. The label adds the price in
    // parentheses, and the zero-priced value below shows no price.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<OPTION VALUE=\"Glass &quot;clear&quot;|1.50\">Glass &quot;clear&quot; (1.50)</OPTION>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<OPTION VALUE=\"&lt;b style=x&gt;Steel&lt;/b&gt;|0.00\">&lt;b style=x&gt;Steel&lt;/b&gt;</OPTION>")))
        << page.toStdString();
    // The raw tag must never reach the page, either in a value or in a label.
    EXPECT_FALSE(page.contains(QStringLiteral("<b style")));
}

TEST_F(AttributeEscaping, CatalogNumberIsTextInPageBodies) {
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    // In the page body the catalog number is escaped text, not markup.
    const QString shown = QStringLiteral("<B>Cat No:</B> P&quot;1 &amp; &lt;b&gt;</FONT>");
    EXPECT_TRUE(ItemPage(plain).contains(shown)) << ItemPage(plain).toStdString();
    EXPECT_TRUE(CategoryPage().contains(shown));
}

TEST_F(AttributeEscaping, HeaderTextAndMetaDescriptionStayInsideTheirAttributes) {
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    const QString page = ItemPage(plain);
    // The header image's alt text and the meta description are escaped inside their attributes.
    EXPECT_TRUE(page.contains(QStringLiteral("head.gif\" Alt=\"Say &quot;hi&quot; &lt;b&gt;\">")))
        << page.toStdString();
    EXPECT_TRUE(
        page.contains(QStringLiteral("<META NAME=\"Description\" CONTENT=\"Pans 5&quot; &amp; up\">")));
}

} // namespace

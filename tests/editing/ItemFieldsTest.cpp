/*
 * Checks the item editor's field helpers and the saving of an item's fields. The pure helpers
 * PriceFromText, NormalisedImagePlacement and WithCrLf are each run over a table of typed inputs.
 * The save tests build a catalog file holding one Tea item, open it, call SaveItemFields, then
 * reread the row by its counter to see what was stored. SetUp seeds the item with image quality 75
 * and both change flags cleared, so any flag that is set afterwards comes from the save.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/ItemFields.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace storemill;

// Each row pairs typed text with the number expected. The table shows that thousands separators, a
// currency sign (also after a minus), surrounding spaces and trailing words are passed over, and
// that text with no number reads as 0.
TEST(ItemFieldsTest, ReadsWhatThePriceBoxHolds) {
    const struct {
        const char* text;
        double price;
    } cases[] = {
        {"1,234.50", 1234.5}, {"  12.5 ", 12.5}, {"$1,000.00", 1000}, {"-$2.50", -2.5},
        {"3.99 each", 3.99},  {"", 0},           {"abc", 0},          {"1,234,567.891", 1234567.891},
    };
    // The streamed text names the failing row in gtest's output.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(editing::PriceFromText(QString::fromUtf8(c.text)), c.price) << c.text;
}

// Matching ignores case and surrounding spaces, and anything that is neither top nor left, the
// empty string included, is stored as Right.
TEST(ItemFieldsTest, KnowsTheThreeImagePlacements) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"top", "Top"}, {" LEFT ", "Left"}, {"Right", "Right"}, {"middle", "Right"}, {"", "Right"}};
    for (const auto& c : cases)
        EXPECT_EQ(editing::NormalisedImagePlacement(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored));
}

// Bare LF, bare CR and CRLF all come out as one CRLF each, so an existing CRLF is not doubled and
// consecutive breaks stay separate.
TEST(ItemFieldsTest, StoresLineBreaksAsCrLf) {
    EXPECT_EQ(editing::WithCrLf(QStringLiteral("a\nb\r\nc\rd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(editing::WithCrLf(QStringLiteral("\n\n")), QStringLiteral("\r\n\r\n"));
}

class ItemFieldsSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Seed();
        const QString path = m_home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(path);
        {
            store::Database db(path);
            db.Execute(QStringLiteral("INSERT INTO [Categories] ([Category]) VALUES ('Tea')"));
            db.Execute(
                QStringLiteral("INSERT INTO [Products] ([Product Name], [Category], [Price], [changed], "
                               "[Image Changed], [Image Quality]) VALUES ('Green', 'Tea', 4, 0, 0, 75)"));
        }
        ASSERT_TRUE(m_catalog.Open(path));
        // An empty sub category lists the items filed directly under Tea, and at(0) is the single
        // inserted row.
        m_item = m_catalog.Document().ItemsOf(QStringLiteral("Tea"), QString()).at(0);
    }
    // Rereads by counter so assertions see what the document holds rather than the local copy. The
    // optional is dereferenced unchecked, so the item must still exist.
    store::ItemRow Reread() { return *m_catalog.Document().Item(m_item.counter); }

    test::TempHome m_home;
    test::OpenedCatalog m_catalog;
    store::ItemRow m_item;
};

TEST_F(ItemFieldsSaveTest, SavesTheFieldsAndMarksTheItemChanged) {
    int announced = 0;
    QObject::connect(&m_catalog.Document(), &store::CatalogDocument::Changed,
                     [&](const store::ChangeEvent& event) {
                         EXPECT_EQ(event.id, m_item.counter);
                         ++announced;
                     });
    editing::ItemFields fields;
    fields.price = QStringLiteral("1,299.95");
    fields.catalogNumber = QStringLiteral("T-1");
    fields.weight = QStringLiteral("0.25");
    // 300 characters, which the save is expected to cut to 255.
    fields.shortDescription = QString(300, QLatin1Char('s'));
    fields.description = QStringLiteral("First\nSecond");
    fields.imagePlacement = QStringLiteral("left");
    // Same quality as seeded and false for the last argument, so imageChanged must stay false.
    fields.imageQuality = 75;
    fields.disabled = true;
    editing::SaveItemFields(m_catalog.Document(), m_item, fields, false);

    const store::ItemRow saved = Reread();
    EXPECT_EQ(announced, 1);
    EXPECT_DOUBLE_EQ(saved.price, 1299.95);
    EXPECT_EQ(saved.catalogNumber, QStringLiteral("T-1"));
    EXPECT_DOUBLE_EQ(saved.weight, 0.25);
    EXPECT_EQ(saved.shortDescription.size(), 255);
    EXPECT_EQ(saved.description, QStringLiteral("First\r\nSecond"));
    EXPECT_EQ(saved.imagePlacement, QStringLiteral("Left"));
    EXPECT_TRUE(saved.disabled);
    // The seeded row never set labelAsNew and the fields leave it off.
    EXPECT_FALSE(saved.labelAsNew);
    EXPECT_TRUE(saved.changed);
    EXPECT_FALSE(saved.imageChanged);
}

// A moved quality slider or a replaced bitmap means the page image must be
// written again.
TEST_F(ItemFieldsSaveTest, MarksTheImageChangedWhenQualityOrBitmapChanged) {
    editing::ItemFields fields;
    fields.price = QStringLiteral("4");
    // Differs from the seeded 75, which alone should set imageChanged.
    fields.imageQuality = 40;
    editing::SaveItemFields(m_catalog.Document(), m_item, fields, false);
    EXPECT_TRUE(Reread().imageChanged);
    EXPECT_EQ(Reread().imageQuality, 40);

    // Clears the flag straight in the table so the next save starts from a clear flag.
    m_catalog.Document().Db().Execute(QStringLiteral("UPDATE [Products] SET [Image Changed] = 0"));
    m_item = Reread();
    // The quality now equals the stored 40, so only the true last argument can set the flag again.
    fields.imageQuality = 40;
    editing::SaveItemFields(m_catalog.Document(), m_item, fields, true);
    EXPECT_TRUE(Reread().imageChanged);
}

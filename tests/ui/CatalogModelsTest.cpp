/*
 * Qt Test cases for the category, sub category and item list models that sit over an open
 * CatalogDocument. Each test gets a seeded home and an empty catalog opened through OpenedCatalog.
 * Helpers change rows with Doc().Change and pass the ChangeEvent that describes the change, the
 * way the program reports its edits. The tests check the rows each model shows, the signals
 * SignalLog records and where persistent indexes end up. Meanwhile, QAbstractItemModelTester
 * checks each model against the item-model rules.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/CatalogModels.h"

#include "store/Schema.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using namespace storemill;
using namespace storemill::test;
using store::ChangeEvent;
using store::ChangeKind;
using store::Entity;
using store::Row;

namespace {

// Table names as QStrings, for the Database calls and for the DELETE statement built in Remove.
const QString kCategories = QString::fromLatin1(store::kCategoriesTable);
const QString kSubCategories = QString::fromLatin1(store::kSubCategoriesTable);
const QString kProducts = QString::fromLatin1(store::kProductsTable);

// What a model announced, in order, in a form a test can compare.
class SignalLog {
public:
    // Each line names the signal and, where there is one, a row span. For dataChanged the span is
    // the row of the top-left index to the row of the bottom-right index, e.g. a change over three
    // rows gives "changed 0-2".
    explicit SignalLog(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             m_lines << QStringLiteral("inserted %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             m_lines << QStringLiteral("removed %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this] { m_lines << QStringLiteral("moved"); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged,
                         [this] { m_lines << QStringLiteral("layout"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { m_lines << QStringLiteral("reset"); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             m_lines << QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row());
                         });
    }
    // The lines so far; the log starts again.
    QStringList Take() { return std::exchange(m_lines, {}); }

private:
    QStringList m_lines;
};

// Reads one column's display text from top to bottom, using only the top-level rows.
QStringList Column(const QAbstractItemModel& model, int column = 0) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Grey means exactly (192, 192, 192). Any other colour, or no ForegroundRole data at all, counts
// as not grey.
bool Grey(const QAbstractItemModel& model, int row) {
    return model.index(row, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(192, 192, 192);
}

} // namespace

class CatalogModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // emplace returns the new OpenedCatalog, so Open is called on it in place, and a refused open
    // ends init through QVERIFY.
    void init() {
        m_home.emplace();
        m_home->Seed();
        m_path = m_home->Path(QStringLiteral("store.smc"));
        store::WriteEmptyCatalog(m_path);
        QVERIFY(m_opened.emplace().Open(m_path));
    }
    void cleanup() {
        m_opened.reset();
        m_home.reset();
    }

    // The categories added before the model exists are read when it is built. The persistent index
    // on row 1, which is Dairy, is used to check that each later change keeps the selection on the
    // same entry.
    void categoryListFollowsTheDocument() {
        const qint64 dairy = AddCategory(QStringLiteral("Dairy"));
        const qint64 bread = AddCategory(QStringLiteral("Bread"));
        ui::CategoryListModel model(&Doc());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(model);
        QCOMPARE(Column(model), (QStringList{QStringLiteral("Bread"), QStringLiteral("Dairy")}));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Category"));
        const QPersistentModelIndex selected = model.index(1, 0);

        // Alphabetical: a new category goes where its name belongs.
        const qint64 apples = AddCategory(QStringLiteral("Apples"));
        // Apples sorts before Bread, so it is inserted at row 0, and a change over all three rows
        // follows.
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("inserted 0-0"), QStringLiteral("changed 0-2")}));
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Apples"), QStringLiteral("Bread"), QStringLiteral("Dairy")}));
        // The insertion pushed Dairy from row 1 down to row 2.
        QCOMPARE(selected.row(), 2);

        // A rename that moves the entry reorders without losing the selection.
        Doc().Change(
            [&](store::Database& db) {
                // The Renamed event gives the new name and then, as its last argument, the old
                // one.
                db.UpdateRows(kCategories, Row{{QStringLiteral("Category"), QStringLiteral("Zucchini")}},
                              QStringLiteral("[Counter] = ?"), {apples});
            },
            {ChangeEvent{ChangeKind::Renamed, Entity::Category, QStringLiteral("Zucchini"), QString(), 0,
                         QStringLiteral("Zucchini"), QStringLiteral("Apples")}});
        // A rename that reorders comes out as a layout change, not as a removal and an insertion.
        // Zucchini moves to the end and Dairy moves from row 2 back to row 1.
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("layout"), QStringLiteral("changed 0-2")}));
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Bread"), QStringLiteral("Dairy"), QStringLiteral("Zucchini")}));
        QCOMPARE(selected.row(), 1);
        // kCounterRole gives the row's Counter, which shows the persistent index still points at
        // Dairy.
        QCOMPARE(selected.data(ui::CategoryListModel::kCounterRole).toLongLong(), dairy);

        // Disabled categories are grey.
        QVERIFY(!Grey(model, 0));
        // Disabled is written as -1. The grey check uses row 0 because Bread sorts first.
        SetDisabled(kCategories, bread,
                    ChangeEvent{ChangeKind::Changed, Entity::Category, QStringLiteral("Bread"), QString(), 0,
                                QStringLiteral("Bread")});
        QCOMPARE(log.Take(), QStringList{QStringLiteral("changed 0-2")});
        QVERIFY(Grey(model, 0));

        // Changes to other things leave the list alone.
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Rolls"));
        AddItem(QStringLiteral("Bread"), QString(), QStringLiteral("Rye"), 3);
        QCOMPARE(log.Take(), QStringList());

        // Entry order once the preference says so.
        Doc().ChangePreferences([](store::Preferences& prefs) {
            // With alphabetical sorting off, the rows follow the order of entry. Dairy and Bread
            // come first, then Zucchini, which was added third as Apples, so the selection moves
            // to row 0.
            prefs.Set(store::Pref::PreferencesSortCatsAlphabetically, false);
        });
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("layout"), QStringLiteral("changed 0-2")}));
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Dairy"), QStringLiteral("Bread"), QStringLiteral("Zucchini")}));
        QCOMPARE(selected.row(), 0);

        // Removing the selected row invalidates the persistent index. The change that follows
        // covers only the two rows left, 0-1.
        Remove(kCategories, dairy,
               ChangeEvent{ChangeKind::Removed, Entity::Category, QStringLiteral("Dairy"), QString(), 0,
                           QStringLiteral("Dairy")});
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("removed 0-0"), QStringLiteral("changed 0-1")}));
        QVERIFY(!selected.isValid());
        QCOMPARE(Column(model), (QStringList{QStringLiteral("Bread"), QStringLiteral("Zucchini")}));

        // A catalog put in the place of the open one.
        ReplaceCatalogWith({QStringLiteral("Xylophones")});
        QCOMPARE(log.Take(), QStringList{QStringLiteral("reset")});
        QCOMPARE(Column(model), QStringList{QStringLiteral("Xylophones")});
    }

    // The model is empty until SetScope names a category.
    void subCategoryListFollowsItsCategory() {
        const qint64 bread = AddCategory(QStringLiteral("Bread"));
        AddCategory(QStringLiteral("Dairy"));
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Rolls"));
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Loaves"));
        ui::SubCategoryListModel model(&Doc());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // The scope is given as "bread" while the rows say "Bread", and the test still expects
        // Bread's sub categories.
        model.SetScope(QStringLiteral("bread"));
        SignalLog log(model);
        QCOMPARE(Column(model), (QStringList{QStringLiteral("Loaves"), QStringLiteral("Rolls")}));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Sub Category"));

        // A sub category under another category sends nothing.
        AddSubCategory(QStringLiteral("Dairy"), QStringLiteral("Cheese"));
        QCOMPARE(log.Take(), QStringList());
        // Buns sorts first under Bread, so it is inserted at row 0.
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Buns"));
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("inserted 0-0"), QStringLiteral("changed 0-2")}));

        // The category renamed: the list goes on showing its sub categories.
        Doc().Change(
            [&](store::Database& db) {
                // The category row and its sub categories' Category column are renamed in one
                // Change, with one Renamed event for the category.
                db.UpdateRows(kCategories, Row{{QStringLiteral("Category"), QStringLiteral("Baked")}},
                              QStringLiteral("[Counter] = ?"), {bread});
                db.Execute(QStringLiteral("UPDATE [sub categories] SET [Category] = ? WHERE [Category] = ?"),
                           {QStringLiteral("Baked"), QStringLiteral("Bread")});
            },
            {ChangeEvent{ChangeKind::Renamed, Entity::Category, QStringLiteral("Baked"), QString(), 0,
                         QStringLiteral("Baked"), QStringLiteral("Bread")}});
        // The model's own scope follows the rename to Baked, and it reports a change over its rows
        // rather than a reset.
        QCOMPARE(model.Category(), QStringLiteral("Baked"));
        QCOMPARE(log.Take(), QStringList{QStringLiteral("changed 0-2")});
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Buns"), QStringLiteral("Loaves"), QStringLiteral("Rolls")}));

        // A disabled category greys all of its sub categories.
        QVERIFY(!Grey(model, 1));
        // Only the category row is disabled, yet every sub category row turns grey.
        SetDisabled(kCategories, bread,
                    ChangeEvent{ChangeKind::Changed, Entity::Category, QStringLiteral("Baked"), QString(), 0,
                                QStringLiteral("Baked")});
        QCOMPARE(log.Take(), QStringList{QStringLiteral("changed 0-2")});
        QVERIFY(Grey(model, 0) && Grey(model, 1) && Grey(model, 2));
    }

    // The items are spread over Rolls, Loaves and no sub category at all (Cake).
    void itemListFollowsItsScope() {
        AddCategory(QStringLiteral("Bread"));
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Rolls"));
        AddSubCategory(QStringLiteral("Bread"), QStringLiteral("Loaves"));
        const qint64 bagel =
            AddItem(QStringLiteral("Bread"), QStringLiteral("Rolls"), QStringLiteral("Bagel"), 1.5);
        AddItem(QStringLiteral("Bread"), QStringLiteral("Loaves"), QStringLiteral("Rye"), 3);
        AddItem(QStringLiteral("Bread"), QString(), QStringLiteral("Cake"), 1234.5);

        ui::ItemListModel model(&Doc());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Scoping to the category alone shows all three items, sorted by name. Prices are shown as
        // dollars with two decimals and a thousands separator, so 1234.5 becomes $1,234.50.
        model.SetScope(QStringLiteral("Bread"), QString());
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Bagel"), QStringLiteral("Cake"), QStringLiteral("Rye")}));
        QCOMPARE(Column(model, 1), (QStringList{QStringLiteral("$1.50"), QStringLiteral("$1,234.50"),
                                                QStringLiteral("$3.00")}));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Price"));

        // The log starts after this scope change, so the signals from SetScope are not recorded.
        model.SetScope(QStringLiteral("Bread"), QStringLiteral("Rolls"));
        SignalLog log(model);
        QCOMPARE(Column(model), QStringList{QStringLiteral("Bagel")});

        // Croissant lands at row 1, after Bagel. Spelt is in Loaves, outside the scope, so it adds
        // no line.
        const qint64 croissant =
            AddItem(QStringLiteral("Bread"), QStringLiteral("Rolls"), QStringLiteral("Croissant"), 2);
        AddItem(QStringLiteral("Bread"), QStringLiteral("Loaves"), QStringLiteral("Spelt"), 4);
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("inserted 1-1"), QStringLiteral("changed 0-1")}));

        // An item moved elsewhere leaves the list; its event names where it went.
        Doc().Change(
            [&](store::Database& db) {
                // The event names the item's Counter and its new sub category, Loaves. The log
                // shows Bagel removed from row 0 and a change over the one row left.
                db.UpdateRows(kProducts, Row{{QStringLiteral("Sub Category"), QStringLiteral("Loaves")}},
                              QStringLiteral("[Counter] = ?"), {bagel});
            },
            {ChangeEvent{ChangeKind::Changed, Entity::Item, QStringLiteral("Bread"), QStringLiteral("Loaves"),
                         bagel, QStringLiteral("Bagel")}});
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("removed 0-0"), QStringLiteral("changed 0-0")}));

        // The sub category renamed: the list follows it.
        Doc().Change(
            [&](store::Database& db) {
                // Rolls is renamed to Buns in both tables, with a Renamed SubCategory event. The
                // model's scope moves to Buns and its one row stays in place.
                db.Execute(QStringLiteral(
                    "UPDATE [sub categories] SET [Sub Category] = 'Buns' WHERE [Sub Category] = 'Rolls'"));
                db.Execute(QStringLiteral(
                    "UPDATE [products] SET [Sub Category] = 'Buns' WHERE [Sub Category] = 'Rolls'"));
            },
            {ChangeEvent{ChangeKind::Renamed, Entity::SubCategory, QStringLiteral("Bread"),
                         QStringLiteral("Buns"), 0, QStringLiteral("Buns"), QStringLiteral("Rolls")}});
        QCOMPARE(model.SubCategory(), QStringLiteral("Buns"));
        QCOMPARE(log.Take(), QStringList{QStringLiteral("changed 0-0")});
        QCOMPARE(Column(model), QStringList{QStringLiteral("Croissant")});

        // A changed price shows; a new item order reorders on Refresh.
        Doc().Change(
            [&](store::Database& db) {
                // A negative price is shown with the minus sign before the dollar sign, so -2.5
                // becomes -$2.50.
                db.UpdateRows(kProducts, Row{{QStringLiteral("Price"), -2.5}},
                              QStringLiteral("[Counter] = ?"), {croissant});
            },
            {ChangeEvent{ChangeKind::Changed, Entity::Item, QStringLiteral("Bread"), QStringLiteral("Buns"),
                         croissant, QStringLiteral("Croissant")}});
        QCOMPARE(log.Take(), QStringList{QStringLiteral("changed 0-0")});
        QCOMPARE(Column(model, 1), QStringList{QStringLiteral("-$2.50")});

        // Back to the whole category; Take throws away the signals from this scope change.
        model.SetScope(QStringLiteral("Bread"), QString());
        log.Take();
        QCOMPARE(Column(model),
                 (QStringList{QStringLiteral("Bagel"), QStringLiteral("Cake"), QStringLiteral("Croissant"),
                              QStringLiteral("Rye"), QStringLiteral("Spelt")}));
        // The model picks up the new order when Refresh runs, and it reports the reorder as a
        // layout change. Under order 2 the test expects the prices in ascending order.
        Doc().SetItemSortOrder(2);
        model.Refresh();
        QCOMPARE(log.Take(), (QStringList{QStringLiteral("layout"), QStringLiteral("changed 0-4")}));
        QCOMPARE(Column(model, 1),
                 (QStringList{QStringLiteral("-$2.50"), QStringLiteral("$1.50"), QStringLiteral("$3.00"),
                              QStringLiteral("$4.00"), QStringLiteral("$1,234.50")}));
    }

    // A closed document leaves its lists empty instead of dangling.
    void listsEmptyWhenTheDocumentGoes() {
        // Resetting m_opened destroys the CatalogDocument while the model still lives. The model
        // then has no rows and Document() returns null.
        AddCategory(QStringLiteral("Bread"));
        ui::CategoryListModel model(&Doc());
        QCOMPARE(model.rowCount(), 1);
        m_opened.reset();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.Document());
    }

private:
    // Valid only while m_opened holds an open catalog, which init makes sure of.
    store::CatalogDocument& Doc() { return m_opened->Document(); }

    // Returns the Counter that InsertRow gave the new row. event is taken by value because the
    // lambda may change it before it is passed on.
    qint64 Insert(const QString& table, const Row& values, ChangeEvent event) {
        qint64 counter = 0;
        Doc().Change([&](store::Database& db) { counter = db.InsertRow(table, values); }, {[&] {
                         if (event.entity == Entity::Item)
                             event.id = counter;
                         return event;
                     }()});
        return counter;
    }
    // A category event gives the name both as the category and as the entity name, with no sub
    // category and id 0.
    qint64 AddCategory(const QString& name) {
        return Insert(kCategories, Row{{QStringLiteral("Category"), name}},
                      ChangeEvent{ChangeKind::Added, Entity::Category, name, QString(), 0, name});
    }
    qint64 AddSubCategory(const QString& category, const QString& name) {
        return Insert(kSubCategories,
                      Row{{QStringLiteral("Category"), category}, {QStringLiteral("Sub Category"), name}},
                      ChangeEvent{ChangeKind::Added, Entity::SubCategory, category, name, 0, name});
    }
    // Writes the four product columns. The Added event names the item's category and sub category.
    qint64 AddItem(const QString& category, const QString& subCategory, const QString& name, double price) {
        return Insert(kProducts,
                      Row{{QStringLiteral("Category"), category},
                          {QStringLiteral("Sub Category"), subCategory},
                          {QStringLiteral("Product Name"), name},
                          {QStringLiteral("Price"), price}},
                      ChangeEvent{ChangeKind::Added, Entity::Item, category, subCategory, 0, name});
    }
    // Marks one row disabled by writing -1 to Disabled. The caller supplies the event because the
    // entity and the names differ from table to table.
    void SetDisabled(const QString& table, qint64 counter, const ChangeEvent& event) {
        Doc().Change(
            [&](store::Database& db) {
                db.UpdateRows(table, Row{{QStringLiteral("Disabled"), -1}}, QStringLiteral("[Counter] = ?"),
                              {counter});
            },
            {event});
    }
    // The table name goes into the SQL through arg, and the Counter is bound as a parameter.
    void Remove(const QString& table, qint64 counter, const ChangeEvent& event) {
        Doc().Change(
            [&](store::Database& db) {
                db.Execute(QStringLiteral("DELETE FROM [%1] WHERE [Counter] = ?").arg(table), {counter});
            },
            {event});
    }
    // Puts a catalog with these categories in place of the open one's file and
    // has the document read it again.
    void ReplaceCatalogWith(const QStringList& categories) {
        // The other catalog is built next to the open one. Its Database goes out of scope before
        // the open file is removed and replaced, and Reload must then succeed.
        const QString other = m_home->Path(QStringLiteral("other.smc"));
        store::WriteEmptyCatalog(other);
        {
            store::Database db(other);
            for (const QString& name : categories)
                db.InsertRow(kCategories, Row{{QStringLiteral("Category"), name}});
        }
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QFile::rename(other, m_path));
        QVERIFY(Doc().Reload().Ok());
    }

    // m_home is declared before m_opened, so by default the catalog would close before the home
    // goes away. cleanup also resets them in that order.
    std::optional<TempHome> m_home;
    std::optional<OpenedCatalog> m_opened;
    QString m_path;
};

QTEST_MAIN(CatalogModelsTest)
#include "CatalogModelsTest.moc"

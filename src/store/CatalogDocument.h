#pragma once

#include "Database.h"
#include "Preferences.h"
#include "Queries.h"
#include "Rows.h"

#include "shell/Result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The open catalog: one document owns the database and its preferences
// record, hands out typed rows and announces every change, so that the views
// over it never go stale and the runs read it through one place.
namespace storemill::store {

// What a change touched.
enum class Entity { Category, SubCategory, Item, Option, OrderFormField };
enum class ChangeKind { Added, Renamed, Removed, Changed };

struct ChangeEvent {
    ChangeKind kind = ChangeKind::Changed;
    Entity entity = Entity::Item;
    QString category;    // the category the entity belongs to (or is)
    QString subCategory; // the sub category, where there is one
    qint64 id = 0;       // the item's counter (items and their options)
    QString name;        // the entity's name; after a rename the new one
    QString oldName;     // the name before a rename
};

class CatalogDocument final : public QObject {
    Q_OBJECT
public:
    // Opens a catalog: a file that is missing, not a catalog, damaged or of a
    // newer version is refused without anything written to it; a read-only
    // file is made writable; an older catalog is brought up to date. The
    // failure carries the message for the merchant; it has not been shown.
    // users: whether threads other than the opener's use the catalog too (a
    // window and the runs working for it) or the opener's thread alone.
    static shell::Result<std::unique_ptr<CatalogDocument>>
    Open(const QString& path, Database::Users users = Database::Users::Threads);
    ~CatalogDocument() override;

    QString Path() const { return m_database.Path(); }
    // [preferences].Version as read.
    QString Version() const { return m_version; }

    // The database itself, for reads the typed rows do not cover. Writes go
    // through Change so that they are announced.
    Database& Db() { return m_database; }
    const Preferences& Prefs() const { return *m_preferences; }
    Preferences& Prefs() { return *m_preferences; }

    // The template set in use, ending in a separator.
    QString ThemeDirectory() const { return m_themeDirectory; }
    // Puts another template set in use (one CheckTemplateSet accepts).
    void SetThemeDirectory(const QString& directory) { m_themeDirectory = directory; }
    // ".htm", ".html", ...: the extension of every generated page.
    QString PageExtension() const { return m_pageExtension; }

    // The item order 1..4 (0 when none is chosen) and the field it sorts by.
    int SortOrder() const { return m_sortOrder; }
    QString SortField() const { return m_sortField; }
    void SetItemSortOrder(int sortOrder);

    // Typed rows, in display order.
    std::vector<CategoryRow> Categories();
    std::vector<SubCategoryRow> SubCategoriesOf(const QString& category);
    // The items of a category (subCategory empty: all of its items) or of one
    // of its sub categories, in the chosen item order.
    std::vector<ItemRow> ItemsOf(const QString& category, const QString& subCategory);
    // The same items with only counter, place, name, price and catalog number
    // filled in: fast for long lists, whatever the size of the photos.
    std::vector<ItemRow> ItemListOf(const QString& category, const QString& subCategory);
    std::optional<ItemRow> Item(qint64 counter);
    // Whether the catalog holds any item at all.
    bool HasItems();
    QByteArray PhotoOf(qint64 counter);
    // An item's option values, each option's values in the order they were entered.
    std::vector<OptionRow> OptionsOfItem(qint64 counter);
    std::vector<OrderFormField> OrderFormFields(OrderForm form);

    // Runs work on the database in one transaction and, once it is
    // committed, announces the events. When work throws, nothing is written
    // and nothing is announced.
    void Change(const std::function<void(Database&)>& work, const std::vector<ChangeEvent>& events);
    // Edits the preferences record: edit sets the values, which are written in
    // one statement, and then the change is announced. When edit throws or
    // the write fails, the record is unchanged.
    void ChangePreferences(const std::function<void(Preferences&)>& edit);
    // Reads the catalog file again after it was replaced under the document
    // (restored from a backup), with the checks of Open, and announces
    // CatalogReplaced. On failure the document is left closed.
    shell::Status Reload();

Q_SIGNALS:
    void Changed(const storemill::store::ChangeEvent& event);
    void PreferencesChanged();
    void CatalogReplaced();

private:
    CatalogDocument() = default;
    // Checks the file, brings an older catalog up to date and settles the
    // template set in use, which it answers. A file it refuses is left as it
    // was, read-only attribute included.
    static shell::Result<QString> Prepare(const QString& path);
    // Opens the file of a checked, current catalog and reads what the
    // document keeps about it.
    shell::Status Load(const QString& path, const QString& themeDirectory);
    // Closes the catalog, noting its file as this program leaves it as one
    // that needs no integrity scan at the next opening.
    void LetGo();

    Database m_database;
    Database::Users m_users = Database::Users::Threads;
    std::unique_ptr<Preferences> m_preferences;
    QString m_version;
    QString m_themeDirectory;
    QString m_pageExtension;
    int m_sortOrder = 1;
    QString m_sortField;
};

} // namespace storemill::store

#pragma once

#include <QString>

#include <optional>

// The catalog's rows as typed values, as the document hands them out.
namespace storemill::store {

struct CategoryRow {
    qint64 counter = 0;
    QString name;
    QString description;
    std::optional<QString> welcome; // Null: none
    bool disabled = false;
    bool labelAsNew = false;
};

struct SubCategoryRow {
    qint64 counter = 0;
    QString category;
    QString name;
    QString description;
    std::optional<QString> welcome;
    bool disabled = false;
    bool labelAsNew = false;
};

// An item without its photo (see CatalogDocument::PhotoOf).
struct ItemRow {
    qint64 counter = 0;
    QString category;
    QString subCategory;
    QString name;
    QString catalogNumber;
    QString shortDescription;
    QString description;
    QString imagePlacement;
    double price = 0;
    double weight = 0;
    qint64 imageQuality = 0;
    qint64 photoSize = 0; // bytes of the stored photo, where the query asks for it
    bool labelAsNew = false;
    bool disabled = false;
    bool changed = false;
    bool imageChanged = false;
};

// One value of one option of an item.
struct OptionRow {
    qint64 productId = 0;
    QString option;
    QString value;
    double priceDifference = 0;
};

// One row of [Order Form Fields]: a group heading or an input field.
struct OrderFormField {
    qint64 order = 0;
    bool groupDivider = false;
    QString name;      // the label the shopper sees
    QString fieldName; // the form field's name
    qint64 size = 0;
    qint64 maxLength = 0;
    bool required = false;
    bool passwordField = false;
    bool initialForm = false; // "Pre Order Form Field"
};

} // namespace storemill::store

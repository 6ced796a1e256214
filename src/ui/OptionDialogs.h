#pragma once

#include "Dialog.h"

#include "editing/OptionOps.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class ItemOptionsDialog;
class ProductOptionsDialog;
} // namespace Ui

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

// frmEditOptions: the values of one option of the current item, one
// "value | price difference" per line. OK is enabled while the text is not
// blank; a refused text is shown and the dialog stays open.
class ItemOptionsDialog final : public Dialog {
    Q_OBJECT
public:
    // names: the options the drop-down offers (the first is chosen); none
    // leaves the dialog with nothing to edit. text: the values as the box opens.
    ItemOptionsDialog(QWidget* owner, const QStringList& names, const QString& text);
    ~ItemOptionsDialog() override;

    // After OK: the chosen option and its values.
    QString Option() const;
    const std::vector<editing::OptionValue>& Values() const { return m_values; }

protected:
    bool Confirm() override;

private:
    void TextChanged();

    std::unique_ptr<Ui::ItemOptionsDialog> m_ui;
    std::vector<editing::OptionValue> m_values;
};

// The Item Options text of an option's values: value + " | " + the price
// difference ("#,##0.00"), each line ended by a line break.
QString OptionValuesText(const std::vector<editing::OptionValue>& values);

// The chosen option and its values, once the Item Options dialog is confirmed.
struct EditedOption {
    QString option;
    std::vector<editing::OptionValue> values;
};
std::optional<EditedOption> RunItemOptionsDialog(QWidget* owner, const QStringList& names,
                                                 const QString& text);

// frmProductOptions: the catalog-wide option names, with Rename, Add and
// Delete; "&Done" closes it.
class ProductOptionsDialog final : public Dialog {
    Q_OBJECT
public:
    ProductOptionsDialog(QWidget* owner, store::CatalogDocument& document);
    ~ProductOptionsDialog() override;

    // Whether an option was renamed or deleted while the dialog was open:
    // the items' values changed with it.
    bool ItemsChanged() const { return m_itemsChanged; }
    bool Renamed() const { return m_renamed; }

private:
    // Fills the list again, choosing the entry named select (else the first).
    void Refill(const QString& select);
    QString Selected() const;
    void Add();
    void Rename();
    void Delete();

    std::unique_ptr<Ui::ProductOptionsDialog> m_ui;
    store::CatalogDocument& m_document;
    bool m_itemsChanged = false;
    bool m_renamed = false;
};

} // namespace storemill::ui

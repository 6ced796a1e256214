#pragma once

#include "shell/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

// The forms of the Sales Tax, Shipping and Shipping Value dialogs, and how
// the shipping list shows a range.
namespace storemill::config {

// PrefSalesTax, as typed.
struct SalesTaxForm {
    QString rate;               // STaxText
    QString values;             // Text1: "MI,Michigan,Mich"
    QString relatedField;       // cboField: the chosen order form field
    bool afterShipping = false; // chkAfterShipping
};

// Locations free of the seven special characters, a rate of 0..1000 by its
// leading number.
std::optional<shell::Failure> Validate(const SalesTaxForm& form);

// The longest rate text.
inline constexpr int kSalesTaxRateLimit = 4;

// The bases of the shipping ranges as stored, and as the list names them.
QStringList ShippingBasisChoices(); // "Total Sale Price", "Total Number of Items Ordered", "Total Weight"
// The list entry (0..2) that a stored basis shows: "price" 0, "units" 1, else 2.
int ShippingBasisIndex(const QString& stored);
// The stored basis of a list entry: "price", "units" or "weight".
QString ShippingBasisOf(int index);

// One shipping range (a row of [Shipping Configuration]).
struct ShippingRange {
    double low = 0;
    double high = 0;
    double amount = 0;
    bool percentage = false;
    bool operator==(const ShippingRange&) const = default;
};

// How money and weights are written in the shipping list.
struct ShippingUnits {
    QString currencySymbol = QStringLiteral("$");
    bool symbolAfterValue = false;
    QString weightUnits;
};

// The three cells of a range in the shipping list for a stored basis.
QStringList ShippingListRow(const ShippingRange& range, const QString& basis, const ShippingUnits& units);

// A number as the list writes it: a blank in place of a plus sign (" 10", "-2.5").
QString GeneralNumber(double value);

// prefShippingValue, as typed.
struct ShippingValueForm {
    QString low;             // txtLow: digits and "." only
    QString high;            // txtHigh
    QString amount;          // txtAmount
    bool percentage = false; // chkPercentage
};

// The upper bound must lie above the lower one.
std::optional<shell::Failure> Validate(const ShippingValueForm& form);
// The range a valid form describes.
ShippingRange RangeOf(const ShippingValueForm& form);

} // namespace storemill::config

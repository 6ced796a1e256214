/*
 * Checks the Sales Tax and Shipping Value dialogs, converts the shipping basis between its stored
 * keyword and its list entry, and writes shipping ranges as list rows. Each Validate returns its
 * first refusal together with the control to focus. ShippingListRow builds its cells from
 * GeneralNumber and the local Money and Items helpers. RangeOf reads the same leading numbers that
 * Validate checked, so it is meant for a form that has already passed.
 */
#include "TaxShipping.h"

#include "OrderingSettings.h"
#include "shell/Text.h"

#include <cmath>

namespace storemill::config {

std::optional<shell::Failure> Validate(const SalesTaxForm& form) {
    const QString title = QStringLiteral("Illegal Characters");
    // The locations are checked before the rate, so a form wrong in both places reports the
    // locations first and focuses Text1.
    if (HasSpecialCharacters(form.values))
        return shell::Failure{QStringLiteral("Locations may not contain the following special characters: "
                                             "\n\n<   >   '   \\   /   \"  | | \n\n"
                                             "Please remove these special characters from the location."),
                              title, shell::Icon::Warning, -1, QStringLiteral("Text1")};
    const double rate = shell::LeadingNumber(form.rate);
    // Both bounds are inclusive: 0 and 1000 pass, while 1000.5 and -1 are refused with focus on
    // STaxText.
    if (rate < 0 || rate > 1000)
        return shell::Failure{QStringLiteral("Valid sales tax value range from 0% to 1000%, please correct "
                                             "the sales tax percentage value."),
                              title, shell::Icon::Warning, -1, QStringLiteral("STaxText")};
    return std::nullopt;
}

QStringList ShippingBasisChoices() {
    return {QStringLiteral("Total Sale Price"), QStringLiteral("Total Number of Items Ordered"),
            QStringLiteral("Total Weight")};
}

// Any other stored text, including an empty one or "weight", selects entry 2.
int ShippingBasisIndex(const QString& stored) {
    if (stored == QLatin1String("price"))
        return 0;
    if (stored == QLatin1String("units"))
        return 1;
    return 2;
}

// The fallback differs from ShippingBasisIndex: entry 1 and any out-of-range index such as -1 or 3
// give "units", not "weight".
QString ShippingBasisOf(int index) {
    if (index == 0)
        return QStringLiteral("price");
    if (index == 2)
        return QStringLiteral("weight");
    return QStringLiteral("units");
}

QString GeneralNumber(double value) {
    // Uses up to 15 significant digits, so 10 gives " 10", 2.5 gives " 2.5" and -2.5 gives "-2.5".
    const QString digits = QString::number(value, 'g', 15);
    return value < 0 ? digits : QStringLiteral(" ") + digits;
}

namespace {

QString Money(double value, const ShippingUnits& units) {
    // The blank from GeneralNumber stays in place, so 10 is written "$ 10", or " 10 $" when the
    // symbol follows the value.
    return units.symbolAfterValue ? GeneralNumber(value) + u' ' + units.currencySymbol
                                  : units.currencySymbol + GeneralNumber(value);
}

QString Items(double value) {
    // Truncates toward zero, so 2.9 is written " 2 items".
    return GeneralNumber(std::trunc(value)) + QStringLiteral(" items");
}

} // namespace

QStringList ShippingListRow(const ShippingRange& range, const QString& basis, const ShippingUnits& units) {
    // Starts with two empty cells, so an unrecognised basis still produces three cells: two blanks
    // and the amount.
    QStringList row{QString(), QString()};
    if (basis == QLatin1String("price"))
        row = {Money(range.low, units), Money(range.high, units)};
    else if (basis == QLatin1String("units"))
        row = {Items(range.low), Items(range.high)};
    else if (basis == QLatin1String("weight"))
        row = {GeneralNumber(range.low) + u' ' + units.weightUnits,
               GeneralNumber(range.high) + u' ' + units.weightUnits};
    // A percentage of 5 is written " 5%"; any other amount is written as money.
    row << (range.percentage ? GeneralNumber(range.amount) + u'%' : Money(range.amount, units));
    return row;
}

std::optional<shell::Failure> Validate(const ShippingValueForm& form) {
    const double low = shell::LeadingNumber(form.low);
    const double high = shell::LeadingNumber(form.high);
    QString message;
    // The test is strict: low 5 with high 5 gets the "equal" message. Both messages focus txtLow.
    if (high < low)
        message = QStringLiteral("The low value must not be greater than the high value..");
    else if (high == low)
        message = QStringLiteral("The low value must not be equal to the high value..");
    else
        return std::nullopt;
    return shell::Failure{message, QStringLiteral("Invalid Value"), shell::Icon::Warning, -1,
                          QStringLiteral("txtLow")};
}

// Performs no checks of its own; an invalid form would give a range with high not above low.
ShippingRange RangeOf(const ShippingValueForm& form) {
    return {shell::LeadingNumber(form.low), shell::LeadingNumber(form.high),
            shell::LeadingNumber(form.amount), form.percentage};
}

} // namespace storemill::config

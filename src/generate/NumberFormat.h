#pragma once

#include <QString>

// Numbers as the store's pages write them. Both forms work on the value's
// shortest faithful decimal form (15 significant digits), so a stored 1.005
// is the 1.005 the merchant typed, and they never depend on the locale.
namespace storemill::generate {

// The "#,##0.00" form: thousands separated by ",", always two decimals after
// ".", halves rounded away from zero (1234.5 gives 1,234.50; -2.5 gives -2.50).
QString FormatMoney(double value);

// A plain decimal number: no exponent, no trailing zeros, no thousands
// separators (0.5 gives 0.5, 10 gives 10, 4.95 gives 4.95).
QString PlainNumber(double value);

} // namespace storemill::generate

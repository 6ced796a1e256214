#pragma once

#include "shell/Result.h"

#include <QString>

#include <functional>
#include <optional>

// The forms behind the Ordering Options dialog: the two service switches,
// one order form field, and what the list dialogs share.
namespace storemill::config {

// CartOptions: the two ways of handing billing to somebody else.
struct CartOptionsForm {
    bool usePaymentProcessor = false; // chkMerchant
    bool useSecureServer = false;     // chkSecure
};
// Any combination may be confirmed: the dialog keeps the two services apart.
inline std::optional<shell::Failure> Validate(const CartOptionsForm&) {
    return std::nullopt;
}

// Which controls of Ordering Options are enabled for the boxes as they stand.
// The two services exclude each other; when both are set the merchant wins.
struct CartOptionsEnabling {
    bool finalAndPostForms = true;
    bool merchantBox = true;
    bool secureBox = true;
    bool merchantButton = false;
    bool secureButton = false;
};
CartOptionsEnabling EnablingOf(const CartOptionsForm& form);

// The input name of an order form field: its trimmed label with blanks as
// "_", in lower case ("Credit Card Number" gives "credit_card_number").
QString OrderFieldName(const QString& label);

// prefFormFields: one field or group heading of an order form, as typed.
struct OrderFieldForm {
    QString name;              // txtName
    bool groupDivider = false; // optGroup (else optField)
    QString size;              // txtSize
    QString maxLength;         // txtMaxLength
    bool required = false;     // chkRequired
    // Editing an existing entry (else adding one) and its name when opened.
    bool existing = false;
    QString originalName;
    // Whether no stored row of either form carries this name (case ignored).
    std::function<bool(const QString&)> nameIsFree;
};

// The first failure of the field form: name, special characters, size and
// length of a regular field, then uniqueness (skipped when an existing entry
// keeps its name apart from case).
std::optional<shell::Failure> Validate(const OrderFieldForm& form);

// Presets of a new field.
inline constexpr int kNewFieldSize = 25;
inline constexpr int kNewFieldMaxLength = 35;

// The statement of an order form or of the page after an order; stored
// trimmed, with nothing to refuse.
struct StatementForm {
    QString statement; // txtStatement
};
inline std::optional<shell::Failure> Validate(const StatementForm&) {
    return std::nullopt;
}

// The longest post order statement.
inline constexpr int kPostOrderStatementLimit = 1000;

// Move Up and Move Down of a list of count rows with the 1-based row selected
// (0: none).
struct MoveButtons {
    bool up = false;
    bool down = false;
};
MoveButtons MoveButtonsFor(int selected, int count);

// The seven characters that order form names and tax locations may not hold.
bool HasSpecialCharacters(const QString& text);

} // namespace storemill::config

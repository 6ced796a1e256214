/*
 * Holds the rules behind the Ordering Options dialogs: which controls the two service switches
 * enable, how a field label becomes its input name, the checks on one order form field, and the
 * state of the move buttons. Every refusal is a warning built by Refusal that names the control to
 * focus. The uniqueness test is left to the form's nameIsFree callback, so this code reads no
 * table itself.
 */
#include "OrderingSettings.h"

#include "shell/Text.h"

namespace storemill::config {

namespace {

const QString kIllegalCharacters = QStringLiteral("Illegal Characters");
const QString kIllegalSetting = QStringLiteral("Illegal Setting");

shell::Failure Refusal(const QString& message, const QString& title, const QString& control) {
    return shell::Failure{message, title, shell::Icon::Warning, -1, control};
}

} // namespace

CartOptionsEnabling EnablingOf(const CartOptionsForm& form) {
    CartOptionsEnabling enabling;
    // The payment processor is tested first, so when both boxes are set the secure-server branch
    // never runs. The secure box is then disabled and only the merchant button is switched on.
    if (form.usePaymentProcessor) {
        enabling.finalAndPostForms = false;
        enabling.secureBox = false;
        enabling.merchantButton = true;
    } else if (form.useSecureServer) {
        enabling.finalAndPostForms = false;
        enabling.merchantBox = false;
        enabling.secureButton = true;
    }
    return enabling;
}

QString OrderFieldName(const QString& label) {
    QString name = label.trimmed();
    // Only spaces are replaced, one underscore per blank: "  Ship  To" trims to "Ship  To" and
    // becomes "ship__to".
    name.replace(u' ', u'_');
    return name.toLower();
}

bool HasSpecialCharacters(const QString& text) {
    // A text is refused as soon as any one of its characters is among the seven listed; an empty
    // text passes.
    for (const QChar c : text)
        if (QStringView(u"'\\/\"><|").contains(c))
            return true;
    return false;
}

std::optional<shell::Failure> Validate(const OrderFieldForm& form) {
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return Refusal(QStringLiteral("You must supply a name for this field."), kIllegalCharacters,
                       QStringLiteral("txtName"));
    if (HasSpecialCharacters(name))
        return Refusal(QStringLiteral("Field names may not contain the following special characters: "
                                      "\n\n<   >   '   \\   /   \"  |\n\n"
                                      "Please remove these special characters from the field name."),
                       kIllegalCharacters, QStringLiteral("txtName"));
    // Group headings skip the size and length checks entirely. For a regular field, a size of 75
    // passes and 76 fails; a max length of 250 passes and 251 fails.
    if (!form.groupDivider) {
        const double size = shell::LeadingNumber(form.size);
        if (size < 1 || size > 75)
            return Refusal(QStringLiteral("The field size must be a number between 1 and 75. This value "
                                          "defines the number of characters wide the form field will be."),
                           kIllegalSetting, QStringLiteral("txtSize"));
        const double length = shell::LeadingNumber(form.maxLength);
        if (length < 1 || length > 250)
            return Refusal(QStringLiteral("The max length value must be a number between 1 and 250. This "
                                          "value limits the number of characters the user may enter in the "
                                          "form field."),
                           kIllegalSetting, QStringLiteral("txtMaxLength"));
    }
    // A new entry is always checked for uniqueness. An existing one is checked only when its
    // trimmed name changes beyond case, so renaming "Phone" to "PHONE" is not refused as a clash
    // with itself.
    const bool renamed = !form.existing || name.toLower() != form.originalName.trimmed().toLower();
    // Without a nameIsFree callback the uniqueness check is skipped and the form passes.
    if (renamed && form.nameIsFree && !form.nameIsFree(name))
        return Refusal(QStringLiteral("An order form field or group with that name already exists on either "
                                      "the initial or final order form, please select a unique name for "
                                      "this order form field."),
                       QStringLiteral("Illegal Name"), QStringLiteral("txtName"));
    return std::nullopt;
}

MoveButtons MoveButtonsFor(int selected, int count) {
    // Without a selected row there is nothing to move.
    if (selected < 1 || selected > count)
        return {};
    // The first row cannot move up and the last cannot move down. With one row both buttons are
    // off; row 3 of 5 enables both.
    return {selected != 1, selected != count};
}

} // namespace storemill::config

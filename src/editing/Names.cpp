#include "Names.h"

namespace storemill::editing {

namespace {

shell::Failure IllegalCharacters(const QString& listed) {
    return shell::Failure{
        QStringLiteral("Names may not contain the following special characters: \n\n") + listed +
            QStringLiteral("\n\nPlease remove these special characters from the category name."),
        QStringLiteral("Illegal Characters"), shell::Icon::Warning};
}

} // namespace

bool CheckNameCharacters(const QString& name) {
    // Blanks around a name are dropped when it is stored, so only what stays
    // is examined; examining the trimmed text as a whole also catches a
    // character that leading blanks would push past the trimmed length.
    static const QString refused = QStringLiteral("\"><|");
    const QString trimmed = name.trimmed();
    for (const QChar c : trimmed) {
        if (refused.contains(c))
            return false;
    }
    return true;
}

shell::Failure IllegalCharactersOnAdd() {
    return IllegalCharacters(QStringLiteral("<   >   \\   /   \"  | "));
}

shell::Failure IllegalCharactersOnRename() {
    return IllegalCharacters(QStringLiteral("<   >   \"  | "));
}

} // namespace storemill::editing

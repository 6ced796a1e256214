#include "Names.h"

namespace storemill::editing {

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

} // namespace storemill::editing

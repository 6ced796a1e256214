#include "Upgrade.h"

namespace storemill::store {

shell::Status CanUpgradeCatalog(const QString& path, const QString& version) {
    // No upgrade step is in place yet: an older catalog is refused untouched.
    return shell::Failure{QStringLiteral("Unable to open the catalog ") + path +
                              QStringLiteral(". This catalog was created with an older version of Storemill "
                                             "(catalog version ") +
                              version +
                              QStringLiteral(") and can not be upgraded by this version of Storemill."),
                          QStringLiteral("Unable to open catalog"), shell::Icon::Warning};
}

shell::Status UpgradeCatalog(const QString& path, const QString& version) {
    return CanUpgradeCatalog(path, version);
}

} // namespace storemill::store

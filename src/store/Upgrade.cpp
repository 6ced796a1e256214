#include "Upgrade.h"

#include "Catalog.h"

namespace storemill::store {

shell::Status CanUpgradeCatalog(const QString& path, const QString& version) {
    // No upgrade step is in place yet: an older catalog is refused untouched.
    return CatalogRefusal(
        path, QStringLiteral("This catalog was created with an older version of Storemill "
                             "(catalog version ") +
                  version + QStringLiteral(") and can not be upgraded by this version of Storemill."));
}

shell::Status UpgradeCatalog(const QString& path, const QString& version) {
    return CanUpgradeCatalog(path, version);
}

} // namespace storemill::store

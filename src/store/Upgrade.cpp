#include "Upgrade.h"

#include "Catalog.h"

#include "shell/AppState.h"
#include "shell/Prompter.h"
#include "shell/Startup.h"

namespace storemill::store {

void UpgradeCatalog() {
    // No upgrade step is in place yet: an older catalog is refused untouched.
    const QString path = shell::App().catalogPath;
    shell::ShowMessage(QStringLiteral("Unable to open the catalog ") + path +
                           QStringLiteral(". This catalog was created with an older version of Storemill "
                                          "(catalog version ") +
                           Session().catalogVersion +
                           QStringLiteral(") and can not be upgraded by this version of Storemill."),
                       QStringLiteral("Unable to open catalog"), shell::Icon::Warning);
    throw shell::ProgramExit{1};
}

} // namespace storemill::store

#pragma once

#include "shell/Result.h"

#include <QString>
#include <QStringList>

// Bringing catalogs written by older versions of the program up to date
// one step per call, from one schema version to the next.
namespace storemill::store {

// The versions an upgrade step starts from, oldest first ("060" ... "140").
const QStringList& UpgradeStartVersions();

// The copy a pass makes before it changes the catalog at path, whose version
// is version: the version text followed by the catalog's file name without its
// last four characters and ".bak", beside the catalog
// (/shop/store.smc at "097" gives /shop/097store.bak).
QString UpgradeBackupPath(const QString& path, const QString& version);

// Done when an upgrade step starts at version; otherwise the refusal, whose
// message names the file. Nothing is written.
shell::Status CanUpgradeCatalog(const QString& path, const QString& version);

// Moves the closed catalog at path on by one schema version, starting from
// version: copies it to its backup first (replacing an older copy of that
// name), logs the step, shows the notice of the steps to 070, 080 and 081, and
// makes the step's changes in one transaction. A version without a step is
// refused and the file left as it was. A step that fails leaves the file as it
// was before the step (the backup holds the same) and the failure says so.
// The database is closed again on return.
shell::Status UpgradeCatalog(const QString& path, const QString& version);

} // namespace storemill::store

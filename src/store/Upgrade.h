#pragma once

#include "shell/Result.h"

#include <QString>

// Bringing catalogs written by older versions of the program up to date.
namespace storemill::store {

// Done when an upgrade step starts at version; otherwise the refusal, whose
// message names the file. Nothing is written.
shell::Status CanUpgradeCatalog(const QString& path, const QString& version);

// Moves the closed catalog at path on by one schema version, starting from
// version. A version this program cannot upgrade is a failure whose message
// names the file; the file is left as it was.
shell::Status UpgradeCatalog(const QString& path, const QString& version);

} // namespace storemill::store

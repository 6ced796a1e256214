#pragma once

#include "shell/Result.h"

#include <QString>

namespace storemill::store {
class CatalogDocument;
}

// Server configuration files (.scf): a web server's settings written once and
// loaded into any catalog. Both directions work on the stored preferences
// record and talk to the merchant through the Prompter in force.
namespace storemill::config {

inline const QString kServerConfigSection = QStringLiteral("Server Configuration");

// Writes the catalog's server settings into a file the merchant chooses,
// keeping whatever else the file holds. The publishing password and the
// processor's transaction key go in only when the merchant agrees.
void ExportServerConfiguration(store::CatalogDocument& document);
// The same into a given file, without the file dialog and the overwrite
// question; writeSecrets says whether the password and key go in.
shell::Status WriteServerConfiguration(store::CatalogDocument& document, const QString& file,
                                       bool writeSecrets);

// Reads a file the merchant chooses into the catalog's preferences after
// checking it; the merchant must then confirm the catalog preferences again.
void ImportServerConfiguration(store::CatalogDocument& document);
// The same from a given file: the first refusal (already shown when it is a
// warning the import goes on after), or the stored settings.
shell::Status ReadServerConfiguration(store::CatalogDocument& document, const QString& file);

} // namespace storemill::config

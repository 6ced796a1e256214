#include "ServerScripts.h"

namespace storemill::generate {

// The scripts are prepared by the order-script work; until then a run with
// ordering on simply leaves cgi-bin/ as it is.
bool PrepareServerScripts(const ScriptContext&) { return true; }

void WriteServerItemList(const QString&) {}

} // namespace storemill::generate

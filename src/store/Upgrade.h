#pragma once

// Bringing catalogs written by older versions of the program up to date.
namespace storemill::store {

// Moves the catalog App().catalogPath on by one schema version, starting from
// Session().catalogVersion. The database is closed before and after the call.
// A version this program cannot upgrade is refused with a message naming the
// file, and the call throws shell::ProgramExit{1}.
void UpgradeCatalog();

} // namespace storemill::store

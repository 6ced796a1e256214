#pragma once

#include "shell/Result.h"

#include <QString>

// The rules every name of the catalog follows: categories, sub categories,
// items and options.
namespace storemill::editing {

// True when the name holds none of " > < | (examined up to the length of its
// trimmed form). The store pages and order scripts carry names inside quoted
// attributes and between angle brackets, where these characters cannot stand.
bool CheckNameCharacters(const QString& name);

// The warnings for a name that CheckNameCharacters refuses, as the add dialog
// and the rename dialog word them (the same for every kind of name).
shell::Failure IllegalCharactersOnAdd();
shell::Failure IllegalCharactersOnRename();

} // namespace storemill::editing

#pragma once

#include "shell/Result.h"

#include <QString>

#include <functional>

// The catalog files of the File menu: making a new catalog from default.dat,
// and the New, Open and Save As commands that replace the open catalog. Each
// command asks through the Prompter; when it goes ahead it has the open
// catalog closed (closeOpenCatalog) and tells the caller which catalog start-up
// should open next. Opening it, and ending the program, is the caller's part.
namespace storemill::store {

inline constexpr const char* kCatalogFileFilter = "Storemill Files (*.smc)|*.smc";

// Copies default.dat of the program directory to the target, replacing a file
// there. Answers false when the copy failed; a failure (not yet shown) when
// default.dat is missing, which the program cannot go on without.
shell::Result<bool> CreateCatalogFromDefault(const QString& target);

// What a File command decided.
struct CatalogSwitch {
    QString open;            // the catalog start-up opens next; empty: the open one stays
    bool endProgram = false; // the program cannot go on (the message was shown)
    bool replaced = false;   // the command did what it was asked
};

// File > New: a new empty catalog (a copy of default.dat) at a chosen path.
CatalogSwitch NewCatalogCommand(const std::function<void()>& closeOpenCatalog);
// File > Open: an existing catalog. A file that is not a catalog is refused
// with a message and the open catalog stays open.
CatalogSwitch OpenCatalogCommand(const std::function<void()>& closeOpenCatalog);
// File > Save As: a copy of the open catalog, which then becomes the open one.
CatalogSwitch SaveCatalogAsCommand(const std::function<void()>& closeOpenCatalog);

// True when both paths name the same file (compared without regard to case).
bool IsSameCatalogFile(const QString& a, const QString& b);

} // namespace storemill::store

#pragma once

#include <QString>

// Where the store lives on the web, derived from the preferences: shared by
// generation (links, forms) and publishing (the completion report).
namespace storemill::store {

class Preferences;

// The catalog URL path from "publish path to catalog html" and "server path
// to html": "" when they are as long as each other, else the publish path's
// part beyond the server path with "/" separators and a trailing "/".
QString ComputeCatalogUrlPath(const QString& publishPath, const QString& serverPath);
// The same from the preferences record.
QString CatalogUrlPath(const Preferences& preferences);
// "http://host/" + the catalog URL path: where the store's pages are served.
QString CatalogBaseUrl(const Preferences& preferences);
// The store front page's address: the catalog URL path below "Server URL To
// HTML", then the file name of "HTML File".
QString StoreFrontUrl(const Preferences& preferences);

} // namespace storemill::store

/*
 * Derives the store's web addresses from the preferences. ComputeCatalogUrlPath turns the part of
 * the publish path beyond the server path into a URL path. The two URL functions put the trimmed
 * "Server URL To HTML" in front of that path, and StoreFrontUrl then appends the file part of
 * "HTML File".
 */
#include "StoreAddress.h"

#include "Preferences.h"

#include "shell/Paths.h"

namespace storemill::store {

// Only the server path's length is used, never its text, so its length alone decides how much of
// the publish path is skipped. For example, "/www/htdocs/shop" with "/www/htdocs" gives the tail
// "/shop", which becomes "/shop/".
QString ComputeCatalogUrlPath(const QString& publishPath, const QString& serverPath) {
    if (publishPath.size() == serverPath.size())
        return QString();
    // A publish path shorter than the server path has no part beyond it.
    QString tail = publishPath.mid(serverPath.size());
    // Windows separators become URL ones, so a tail of "shop\cat" ends as "shop/cat/".
    tail.replace(u'\\', u'/');
    return shell::AddSlash(tail);
}

QString CatalogUrlPath(const Preferences& preferences) {
    return ComputeCatalogUrlPath(preferences.Text(Pref::PublishPathToCatalogHTML),
                                 preferences.Text(Pref::ServerPathToHTML));
}

QString CatalogBaseUrl(const Preferences& preferences) {
    return shell::AddSlash(preferences.Text(Pref::ServerURLToHTML).trimmed()) + CatalogUrlPath(preferences);
}

QString StoreFrontUrl(const Preferences& preferences) {
    return shell::AddSlash(preferences.Text(Pref::ServerURLToHTML).trimmed()) +
           shell::AddSlash(CatalogUrlPath(preferences)) +
           shell::GetFilePart(preferences.Text(Pref::HTMLFile));
}

} // namespace storemill::store

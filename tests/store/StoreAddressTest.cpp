/*
 * Checks ComputeCatalogUrlPath, which gives the part of the publish path beyond the server path.
 * Backslashes become slashes and a trailing slash is added. The result is empty when the two paths
 * are equal or publish is not under server. For example, "/www/shop" beyond "/www" gives "/shop/".
 */
#include "store/StoreAddress.h"

#include <gtest/gtest.h>

namespace storemill {
namespace {

TEST(CatalogUrlPath, ThePublishPathBeyondTheServerPath) {
    const struct {
        const char* publish;
        const char* server;
        const char* path;
    } cases[] = {
        {"/www", "/www", ""},
        {"/www/shop", "/www", "/shop/"},
        {"\\www\\shop\\", "\\www\\", "shop/"},
        {"\\www\\shop\\winter", "\\www\\", "shop/winter/"},
        {"/w", "/www", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::ComputeCatalogUrlPath(QString::fromLatin1(c.publish), QString::fromLatin1(c.server)),
                  QString::fromLatin1(c.path))
            << c.publish;
}

} // namespace
} // namespace storemill

/*
 * Checks the cart expiry rules: which remote names count as cart files, which listed files expire
 * for a given number of days and server time, and how the server's time is derived from this
 * machine's clock and an hour offset. Listings are built from RemoteFile rows whose size text
 * never varies, since only names and dates decide.
 */
#include "publish/CartExpiry.h"

#include <gtest/gtest.h>

#include <vector>

namespace storemill::publish {
namespace {

RemoteFile File(const char* name, const char* date) {
    return RemoteFile{QString::fromLatin1(name), QString::fromLatin1(date), QStringLiteral("42")};
}

const QString kOld = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kYoung = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// A cart name is exactly 32 lowercase letters followed by .cart, .cart.lock or .cart.tmp and more.
// Upper case, a shorter stem, a .bak suffix and order or billing records are all refused.
TEST(CartExpiryTest, OnlyTheScriptsCartFilesAreCarts) {
    EXPECT_TRUE(IsCartFileName(kOld + QStringLiteral(".cart")));
    EXPECT_TRUE(IsCartFileName(kOld + QStringLiteral(".cart.lock")));
    EXPECT_TRUE(IsCartFileName(kOld + QStringLiteral(".cart.tmp1234")));
    for (const char* other :
         {"order-20261201101010-1234-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt", ".htaccess", "index.html",
          ".last_cleanup", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.cart", "aaaa.cart",
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cart.bak", "billing-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt"})
        EXPECT_FALSE(IsCartFileName(QString::fromLatin1(other))) << other;
}

TEST(CartExpiryTest, CartsOlderThanTheDaysGoWithTheirLocks) {
    // The server's clock: 13 December 2026, 10:00.
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    // With ten days, the first cart is 23 days old and goes with its lock. The young cart is a day
    // old, so its old lock stays. The orphan lock and the 42-day temporary file go on their own
    // dates, and the row with an unreadable date is kept.
    const std::vector<RemoteFile> files = {
        File("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cart", "Nov 20 09:00"),
        File("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cart.lock", "Nov 20 09:00"),
        File("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.cart", "Dec 12 09:00"),
        // The young cart's lock is old (made when the cart was): it stays.
        File("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.cart.lock", "Oct 01  2026"),
        // A lock without its cart, and a temporary file left behind.
        File("cccccccccccccccccccccccccccccccc.cart.lock", "Oct 01  2026"),
        File("dddddddddddddddddddddddddddddddd.cart.tmp77", "Nov 01 09:00"),
        // Ten days and a few hours: within the day of grace.
        File("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee.cart", "Dec 03 08:00"),
        // Order records and other files are never carts.
        File("order-20261101101010-1234-ffffffffffffffffffffffffffffffff.txt", "Nov 01 10:10"),
        File(".htaccess", "Jan 01  2020"),
        File("ffffffffffffffffffffffffffffffff.cart", "not a date"),
    };
    // Locks come after the other expired files, each group in listing order.
    EXPECT_EQ(ExpiredCartFiles(files, 10, now),
              QStringList({QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cart"),
                           QStringLiteral("dddddddddddddddddddddddddddddddd.cart.tmp77"),
                           QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cart.lock"),
                           QStringLiteral("cccccccccccccccccccccccccccccccc.cart.lock")}));
    EXPECT_TRUE(ExpiredCartFiles(files, 0, now).isEmpty()) << "ordering off: nothing is removed";
}

// The local wall-clock reading is moved by the hours and labelled UTC: 10:00 plus 3 is 13:00, and
// 10:00 minus 11 is 23:00 the day before.
TEST(CartExpiryTest, TheServersClockIsThisMachinesShiftedByTheOffset) {
    const QDateTime local(QDate(2026, 12, 13), QTime(10, 0), Qt::LocalTime);
    EXPECT_EQ(ServerWallClock(3, local), QDateTime(QDate(2026, 12, 13), QTime(13, 0), Qt::UTC));
    EXPECT_EQ(ServerWallClock(-11, local), QDateTime(QDate(2026, 12, 12), QTime(23, 0), Qt::UTC));
}

} // namespace
} // namespace storemill::publish

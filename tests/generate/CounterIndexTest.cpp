// The table of item counters: dense counters, counters far beyond the rest,
// negative ones and missing ones all find what was put in, and only that.

#include "generate/CounterIndex.h"

#include <gtest/gtest.h>

using storemill::generate::CounterIndex;

TEST(CounterIndex, FindsEveryCounterPutInAndNoOther) {
    CounterIndex index;
    const qint64 counters[] = {1, 2, 3, 100, 5000, 4'000'000'000LL, -7, 0, 99'999};
    for (int round = 0; round < 2; ++round) {
        index.clear();
        for (size_t i = 0; i < std::size(counters); ++i)
            index.insert(counters[i], static_cast<int>(i));
        for (size_t i = 0; i < std::size(counters); ++i)
            EXPECT_EQ(index.find(counters[i]), static_cast<int>(i)) << counters[i];
        for (const qint64 missing : {4LL, 99LL, 5001LL, 4'000'000'001LL, -1LL, 200'000LL})
            EXPECT_EQ(index.find(missing), std::nullopt) << missing;
        EXPECT_EQ(index.value(4), 0);
    }
    // A hundred thousand counters in a row, the way a catalog numbers its items.
    index.clear();
    for (int i = 0; i < 100'000; ++i)
        index.insert(i + 1, i);
    EXPECT_EQ(index.find(1), 0);
    EXPECT_EQ(index.find(100'000), 99'999);
    EXPECT_EQ(index.find(100'001), std::nullopt);
}

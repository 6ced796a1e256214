// Building texts ahead on the shared worker threads: every wanted slot comes
// back built exactly once, in order, whatever the builds do and however many
// builders run at once or stop early.

#include "generate/AheadBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using storemill::generate::AheadBuilder;

namespace {

// Takes every slot of a builder over count slots, where every third is not
// wanted and every seventh build throws; checks what comes back.
void TakeAll(size_t count, size_t window, std::atomic<int>& builds) {
    std::vector<char> wanted(count);
    for (size_t i = 0; i < count; ++i)
        wanted[i] = i % 3 != 0;
    AheadBuilder builder(
        wanted,
        [&](size_t i) {
            ++builds;
            // Some builds take a while, so that the taker waits for them.
            if (i % 5 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            if (i % 7 == 0)
                throw std::runtime_error("failed build");
            return QByteArray::number(static_cast<qulonglong>(i));
        },
        window);
    for (size_t i = 0; i < count; ++i) {
        const std::optional<QByteArray> text = builder.Take(i);
        if (!wanted[i] || i % 7 == 0)
            ASSERT_FALSE(text.has_value()) << i;
        else
            ASSERT_EQ(text, QByteArray::number(static_cast<qulonglong>(i)));
    }
}

TEST(AheadBuilder, EveryWantedSlotIsBuiltOnceAndTakenInOrder) {
    for (const size_t window : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{32}}) {
        for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{500}}) {
            std::atomic<int> builds = 0;
            TakeAll(count, window, builds);
            size_t wanted = 0;
            for (size_t i = 0; i < count; ++i)
                wanted += i % 3 != 0 ? 1 : 0;
            EXPECT_EQ(static_cast<size_t>(builds.load()), wanted) << count << " slots, window " << window;
        }
    }
}

TEST(AheadBuilder, BuildersOnSeveralThreadsAndManyInTurnShareTheWorkers) {
    std::atomic<int> builds = 0;
    std::vector<std::thread> takers;
    for (int t = 0; t < 3; ++t) {
        takers.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                TakeAll(40, 8, builds);
        });
    }
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_EQ(builds.load(), 3 * 200 * 26);
}

TEST(AheadBuilder, ABuilderLeftEarlyWaitsForItsBuildsAndDropsTheRest) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> running = 0;
        {
            AheadBuilder builder(std::vector<char>(1000, 1), [&](size_t i) {
                ++running;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                --running;
                return QByteArray::number(static_cast<qulonglong>(i));
            });
            ASSERT_EQ(builder.Take(0), QByteArray("0"));
            ASSERT_EQ(builder.Take(1), QByteArray("1"));
        }
        // Nothing builds after the builder is gone.
        EXPECT_EQ(running.load(), 0);
    }
}

TEST(AheadBuilder, TheTakerBuildsWhatNoWorkerHasStarted) {
    // Every shared worker is held by a first builder whose builds wait for a
    // release; a second builder's slots are then built by its taker alone.
    std::atomic<bool> release = false;
    std::atomic<int> held = 0;
    const size_t workers = std::max(2u, std::thread::hardware_concurrency());
    AheadBuilder holding(std::vector<char>(workers, 1), [&](size_t i) {
        ++held;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return QByteArray::number(static_cast<qulonglong>(i));
    });
    while (static_cast<size_t>(held.load()) < workers)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    {
        const std::thread::id taker = std::this_thread::get_id();
        AheadBuilder second(std::vector<char>{1, 0, 1, 1}, [&](size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), taker);
            return QByteArray::number(static_cast<qulonglong>(i));
        });
        EXPECT_EQ(second.Take(0), QByteArray("0"));
        EXPECT_FALSE(second.Take(1).has_value());
        EXPECT_EQ(second.Take(2), QByteArray("2"));
        EXPECT_EQ(second.Take(3), QByteArray("3"));
        release.store(true); // its workers, let go, find nothing left to build
    }
    for (size_t i = 0; i < workers; ++i)
        EXPECT_EQ(holding.Take(i), QByteArray::number(static_cast<qulonglong>(i)));
}

} // namespace

// The page writer's queue: however small it is, in pages or in bytes, every
// page queued reaches its file whole, and the written pages come back in the
// order they were queued.

#include "generate/PageWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

using storemill::generate::PageWriter;

namespace {

TEST(PageWriter, EveryPageReachesItsFileInOrderWhateverTheQueueHolds) {
    // Pages, then bytes: a bound of bytes below one large page must not stall.
    const std::pair<size_t, qsizetype> bounds[] = {
        {1, 1 << 30},  {2, 1 << 30},      {3, 1 << 30},      {8, 1 << 30},
        {64, 1 << 30}, {512, 100 * 1024}, {512, 512 * 1024}, {512, 4 * 1024 * 1024}};
    for (const auto& [maxWaiting, maxBytes] : bounds) {
        SCOPED_TRACE(testing::Message() << maxWaiting << " pages, " << maxBytes << " bytes");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        constexpr int kPages = 300;
        std::vector<PageWriter::Written> written;
        {
            PageWriter writer(maxWaiting, maxBytes);
            for (int i = 0; i < kPages; ++i) {
                // Some pages are large, so that the queue fills while they are written.
                const QByteArray bytes =
                    i % 10 == 0 ? QByteArray(256 * 1024, char('a' + i % 26)) : QByteArray::number(i);
                writer.Write(dir.filePath(QStringLiteral("p%1.htm").arg(i)), bytes, 0, 0, i);
                if (i % 50 == 0) {
                    for (PageWriter::Written& page : writer.TakeWritten())
                        written.push_back(std::move(page));
                }
            }
            writer.Finish();
            for (PageWriter::Written& page : writer.TakeWritten())
                written.push_back(std::move(page));
        }
        ASSERT_EQ(written.size(), size_t(kPages));
        for (int i = 0; i < kPages; ++i) {
            EXPECT_EQ(written[size_t(i)].item, i);
            EXPECT_TRUE(written[size_t(i)].stamp.has_value());
            QFile file(dir.filePath(QStringLiteral("p%1.htm").arg(i)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
            const QByteArray expected =
                i % 10 == 0 ? QByteArray(256 * 1024, char('a' + i % 26)) : QByteArray::number(i);
            EXPECT_EQ(file.readAll(), expected) << i;
        }
    }
}

// A queue full of bytes holds fewer pages than wake the sleeping writer
// thread: the run waiting for room must wake it, not wait for ever.
TEST(PageWriter, AQueueFullOfBytesWakesTheWriter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto run = std::async(std::launch::async, [&] {
        PageWriter writer(512, 1024);
        for (int round = 0; round < 20; ++round) {
            writer.Write(dir.filePath(QStringLiteral("small%1.htm").arg(round)), "x", 0, 0, -1);
            writer.Finish(); // the thread goes to sleep on an empty queue
            for (int i = 0; i < 3; ++i)
                writer.Write(dir.filePath(QStringLiteral("big%1-%2.htm").arg(round).arg(i)),
                             QByteArray(4096, 'b'), 0, 0, -1);
            writer.Finish();
        }
    });
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the page writer never woke";
        std::_Exit(1); // the stuck writer would keep the test from ending
    }
    run.get();
    EXPECT_EQ(QFile(dir.filePath(QStringLiteral("big19-2.htm"))).size(), 4096);
}

} // namespace

// The page writer's queue: however small it is, in pages or in bytes, every
// page queued reaches its file whole, and the written pages come back in the
// order they were queued.

#include "generate/PageWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace

// Photo benchmark: item page images and thumbnails made by the imaging wrapper
// from 1600 x 1200 JPEG photographs, against vipsthumbnail making the same two
// sizes of the same photographs, measured in the same run.
//
//   bench_imaging [COUNT [WORK_DIR [ROUNDS]]]
//
// COUNT photographs (default 1000) are generated once into WORK_DIR/photos and
// reused by later runs. Each round times both sides over the same photographs,
// interleaved in batches whose order alternates, so that load from other work
// on the machine falls on both sides alike; the best round of each is reported.

#include "imaging/Imaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace storemill::imaging;

namespace {

constexpr int kPhotoWidth = 1600;
constexpr int kPhotoHeight = 1200;
constexpr int kPhotoQualityFactor = 27; // JPEG quality 90, as a camera or editor would save
// The largest item image and a common thumbnail limit the preferences allow.
constexpr Size kItemLimit{600, 600};
constexpr Size kThumbnailLimit{100, 100};
constexpr int kItemQualityFactor = 75; // the default "Image Quality"
constexpr int kBatch = 200;            // photographs per batch and vipsthumbnail command line

void Fail(const QString& message) {
    std::fprintf(stderr, "bench_imaging: %s\n", qPrintable(message));
    std::exit(1);
}

QString PhotoPath(const QString& dir, int n) {
    return dir + QStringLiteral("/photo%1.jpg").arg(n);
}

// A photograph-like picture, the same for the same n: smooth colour gradients
// and shapes with fine-grained texture, which gives JPEG sizes of real photos.
QByteArray PhotoPixels(int n) {
    std::vector<float> column(kPhotoWidth), row(kPhotoHeight);
    for (int x = 0; x < kPhotoWidth; ++x)
        column[x] = 70.0f * std::sin(x * (0.004f + 0.0003f * (n % 7)) + n);
    for (int y = 0; y < kPhotoHeight; ++y)
        row[y] = 60.0f * std::cos(y * (0.005f + 0.0002f * (n % 5)) + 0.5f * n);
    QByteArray pixels(static_cast<qsizetype>(kPhotoWidth) * kPhotoHeight * 3, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(pixels.data());
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(n) * 7919u;
    const int cx = 400 + (n * 37) % 800, cy = 300 + (n * 53) % 600, radius2 = 250 * 250;
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float grain = static_cast<float>(state & 31u) - 15.5f;
            const bool inDisc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius2;
            const float base = 120.0f + column[x] + row[y] + (inDisc ? 40.0f : 0.0f);
            const float channel[3] = {base + grain, base * 0.8f + 30.0f + grain,
                                      200.0f - base * 0.5f + grain};
            for (float v : channel)
                *out++ = static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return pixels;
}

void MakePhotos(const QString& dir, int count) {
    QDir().mkpath(dir);
    int made = 0;
    for (int n = 1; n <= count; ++n) {
        const QString path = PhotoPath(dir, n);
        if (QFile::exists(path))
            continue;
        const Result<Bitmap> bitmap = FromPixels(kPhotoWidth, kPhotoHeight, 3, PhotoPixels(n));
        if (!bitmap)
            Fail(bitmap.ErrorText());
        const Status written = WriteJpeg(bitmap.Value(), path, kPhotoQualityFactor);
        if (!written)
            Fail(written.ErrorText());
        ++made;
    }
    if (made > 0)
        std::printf("generated %d photographs in %s\n", made, qPrintable(dir));
    std::fflush(stdout);
}

void FreshDirectory(const QString& dir) {
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        Fail(QStringLiteral("cannot create ") + dir);
}

// What the generation run does for a listing: read the stored photographs,
// then make every item image and thumbnail, each photograph decoded once and
// several photographs at a time.
double RunStoremill(const QString& photos, const QString& out, int first, int last) {
    QElapsedTimer timer;
    timer.start();
    std::vector<WebJpegJob> jobs;
    for (int n = first; n <= last; ++n) {
        QFile file(PhotoPath(photos, n));
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read ") + file.fileName());
        jobs.push_back(
            {file.readAll(),
             {{kItemLimit, kItemQualityFactor, out + QStringLiteral("/item%1.jpg").arg(n)},
              {kThumbnailLimit, kThumbnailQualityFactor, out + QStringLiteral("/sm-item%1.jpg").arg(n)}}});
    }
    for (const std::vector<Result<Size>>& written : WriteWebJpegBatch(jobs)) {
        for (const Result<Size>& picture : written) {
            if (!picture)
                Fail(picture.ErrorText());
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

void RunVipsThumbnail(const QStringList& files, Size limit, const QString& output) {
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("%1x%2").arg(limit.width).arg(limit.height),
                          QStringLiteral("-o"), output};
    arguments += files;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("vipsthumbnail"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        Fail(QStringLiteral("vipsthumbnail failed: ") + process.errorString());
}

double RunPeer(const QString& photos, const QString& out, int first, int last) {
    const QString itemOutput =
        out + QStringLiteral("/item-%s.jpg[Q=%1,strip]").arg(QualityFactorToJpegQuality(kItemQualityFactor));
    const QString thumbnailOutput =
        out +
        QStringLiteral("/sm-%s.jpg[Q=%1,strip]").arg(QualityFactorToJpegQuality(kThumbnailQualityFactor));
    QStringList files;
    for (int n = first; n <= last; ++n)
        files << PhotoPath(photos, n);
    QElapsedTimer timer;
    timer.start();
    RunVipsThumbnail(files, kItemLimit, itemOutput);
    RunVipsThumbnail(files, kThumbnailLimit, thumbnailOutput);
    return timer.nsecsElapsed() / 1e9;
}

Size SizeOf(const QString& path) {
    const Result<Bitmap> bitmap = LoadFile(path);
    if (!bitmap)
        Fail(bitmap.ErrorText());
    return {bitmap.Value().Width(), bitmap.Value().Height()};
}

qint64 DirectoryBytes(const QString& dir) {
    qint64 total = 0;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!Initialise(argv[0]))
        Fail(QStringLiteral("libvips did not start"));
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    const QString work =
        args.size() > 2 ? args[2] : QDir::tempPath() + QStringLiteral("/storemill-bench-imaging");
    const int rounds = args.size() > 3 ? args[3].toInt() : 2;
    if (count < 1 || rounds < 1)
        Fail(QStringLiteral("usage: bench_imaging [COUNT [WORK_DIR [ROUNDS]]]"));

    const QString photos = work + QStringLiteral("/photos");
    MakePhotos(photos, count);
    const QString ours = work + QStringLiteral("/storemill");
    const QString peer = work + QStringLiteral("/vipsthumbnail");

    double best = 1e300, bestPeer = 1e300;
    for (int round = 0; round < rounds; ++round) {
        FreshDirectory(ours);
        FreshDirectory(peer);
        double time = 0, peerTime = 0;
        for (int first = 1, batch = 0; first <= count; first += kBatch, ++batch) {
            const int last = std::min(count, first + kBatch - 1);
            if ((round + batch) % 2 == 0) {
                peerTime += RunPeer(photos, peer, first, last);
                time += RunStoremill(photos, ours, first, last);
            } else {
                time += RunStoremill(photos, ours, first, last);
                peerTime += RunPeer(photos, peer, first, last);
            }
        }
        std::printf("round %d: storemill %.2f s, vipsthumbnail %.2f s\n", round + 1, time, peerTime);
        std::fflush(stdout);
        best = std::min(best, time);
        bestPeer = std::min(bestPeer, peerTime);
    }

    // Both sides must have made the same pictures for the times to compare.
    for (const auto& [mine, theirs] :
         {std::pair{QStringLiteral("/item1.jpg"), QStringLiteral("/item-photo1.jpg")},
          std::pair{QStringLiteral("/sm-item1.jpg"), QStringLiteral("/sm-photo1.jpg")}}) {
        const Size a = SizeOf(ours + mine), b = SizeOf(peer + theirs);
        if (a != b)
            Fail(QStringLiteral("sizes differ: %1x%2 against %3x%4")
                     .arg(a.width)
                     .arg(a.height)
                     .arg(b.width)
                     .arg(b.height));
        std::printf("%s and %s: %dx%d\n", qPrintable(mine.mid(1)), qPrintable(theirs.mid(1)), a.width,
                    a.height);
    }

    std::printf(
        "\nphotographs: %d of %dx%d JPEG; item image limit %dx%d (JPEG quality %d), thumbnail limit %dx%d "
        "(quality %d)\n",
        count, kPhotoWidth, kPhotoHeight, kItemLimit.width, kItemLimit.height,
        QualityFactorToJpegQuality(kItemQualityFactor), kThumbnailLimit.width, kThumbnailLimit.height,
        QualityFactorToJpegQuality(kThumbnailQualityFactor));
    std::printf("output bytes: storemill %lld, vipsthumbnail %lld\n",
                static_cast<long long>(DirectoryBytes(ours)), static_cast<long long>(DirectoryBytes(peer)));
    std::printf("storemill (item image + thumbnail): %.2f s (%.1f ms per photograph)\n", best,
                best * 1000 / count);
    std::printf("vipsthumbnail (the same two sizes): %.2f s (%.1f ms per photograph)\n", bestPeer,
                bestPeer * 1000 / count);
    std::printf("ratio storemill / vipsthumbnail: %.2f (target at most 0.50)\n", best / bestPeer);
    return 0;
}

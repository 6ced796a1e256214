#include "TestImages.h"

#include "imaging/Imaging.h"
#include "imaging/ImagingErrors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace storemill;
using namespace storemill::imaging;

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A JPEG whose EXIF block says the camera was turned: orientation 6 means
// the stored picture is to be turned a quarter clockwise to stand upright.
QByteArray JpegWithOrientation(int width, int height, quint16 orientation) {
    // White with a red first row: after a quarter turn clockwise that row is
    // the last column.
    QByteArray rgb(width * height * 3, '\xFF');
    for (int x = 0; x < width; ++x) {
        rgb[x * 3 + 1] = 0;
        rgb[x * 3 + 2] = 0;
    }
    const QByteArray jpeg = EncodeJpeg(FromPixels(width, height, 3, rgb).Value(), kBestQualityFactor).Value();
    QByteArray exif = QByteArray::fromHex("FFE10022") + QByteArray("Exif\0\0", 6) +
                      QByteArray::fromHex("4D4D002A00000008"         // big-endian TIFF header, IFD at 8
                                          "0001"                     // one entry
                                          "011200030000000100000000" // Orientation, SHORT, 1 value
                                          "00000000");               // no next IFD
    qToBigEndian(orientation, exif.data() + 4 + 6 + 8 + 2 + 8);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// A one-bit PNG of width x height, all black, built without decoding
// libraries: a file that is tiny on disk and huge once decoded.
QByteArray HugeBlackPng(int width, int height) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian(static_cast<quint32>(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        // CRC-32 of type and data.
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : body) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        QByteArray crcBytes(4, '\0');
        qToBigEndian(crc ^ 0xFFFFFFFFu, crcBytes.data());
        return out + crcBytes;
    };
    QByteArray header(13, '\0');
    qToBigEndian(static_cast<quint32>(width), header.data());
    qToBigEndian(static_cast<quint32>(height), header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // greyscale
    const qsizetype rowBytes = 1 + (width + 7) / 8;
    const QByteArray raw(rowBytes * height, '\0');
    // qCompress puts a 4-byte length before the zlib stream PNG wants.
    const QByteArray compressed = qCompress(raw, 9).mid(4);
    return QByteArray::fromHex("89504E470D0A1A0A") + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", {});
}

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

TEST(FitInsideBox, LargerPicturesShrinkByTheSideThatExceedsMore) {
    const struct {
        Size image, box, expected;
    } cases[] = {
        {{300, 200}, {800, 600}, {300, 200}},   // fits: unchanged
        {{1600, 600}, {800, 600}, {800, 300}},  // too wide
        {{1000, 1200}, {800, 600}, {500, 600}}, // too tall
        {{1000, 900}, {800, 600}, {667, 600}},  // both: the height exceeds by more
        {{5000, 2}, {800, 600}, {800, 1}},      // never below one pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitInsideBox(c.image, c.box), c.expected) << c.image.width << "x" << c.image.height;
    }
}

TEST(LoadForImport, TurnsAPhotoUprightByItsExifOrientation) {
    QTemporaryDir dir;
    const QString path = Write(dir, QStringLiteral("phone.jpg"), JpegWithOrientation(40, 20, 6));
    const Result<Bitmap> loaded = LoadForImport(path);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
    EXPECT_EQ(loaded.Value().Width(), 20);
    EXPECT_EQ(loaded.Value().Height(), 40);
    // The red top row of the stored picture is now its right-hand column.
    const QByteArray rgb = Rgb24Pixels(loaded.Value()).Value();
    const auto at = [&](int x, int y) { return static_cast<unsigned char>(rgb[(y * 20 + x) * 3 + 1]); };
    EXPECT_LT(at(19, 20), 60); // red: little green
    EXPECT_GT(at(0, 20), 200); // white
}

TEST(LoadForImport, AsksForTheSizeOfTheUprightPictureAndGivesIt) {
    QTemporaryDir dir;
    const QString path = Write(dir, QStringLiteral("phone.jpg"), JpegWithOrientation(160, 80, 6));
    Size asked;
    const Result<Bitmap> loaded = LoadForImport(path, [&](Size upright) {
        asked = upright;
        return Size{upright.width / 4, upright.height / 4};
    });
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
    EXPECT_EQ(asked, (Size{80, 160}));
    EXPECT_EQ((Size{loaded.Value().Width(), loaded.Value().Height()}), (Size{20, 40}));
}

TEST(LoadForImport, FirstFrameOfEveryImportFormat) {
    QTemporaryDir dir;
    const QByteArray rgb = test::PatternPixels(12, 8);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"a.bmp", test::BmpFile(12, 8, rgb)},
        {"a.pcx", test::PcxFile(12, 8, rgb)},
        {"a.tif", test::TiffFile(12, 8, rgb)},
        {"a.gif", test::AnimatedGif(12, 8, {0xFF0000, 0x0000FF})},
    };
    for (const auto& file : files) {
        const Result<Bitmap> loaded = LoadForImport(Write(dir, QString::fromLatin1(file.name), file.bytes));
        ASSERT_TRUE(loaded.Ok()) << file.name << ": " << loaded.ErrorText().toStdString();
        EXPECT_EQ(loaded.Value().Width(), 12) << file.name;
        EXPECT_EQ(loaded.Value().Height(), 8) << file.name;
    }
    // The GIF's first frame is red, not the blue of its second.
    const QByteArray gif = Rgb24Pixels(LoadForImport(dir.filePath(QStringLiteral("a.gif"))).Value()).Value();
    EXPECT_GT(static_cast<unsigned char>(gif[0]), 200);
    EXPECT_LT(static_cast<unsigned char>(gif[2]), 60);
}

TEST(LoadForImport, DamagedMissingAndUnknownFilesFail) {
    QTemporaryDir dir;
    const QByteArray jpeg = JpegWithOrientation(64, 64, 1);
    const QString cases[] = {
        Write(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)),
        Write(dir, QStringLiteral("noise.png"), QByteArray("\x89PNG\r\n\x1a\nnot really a picture")),
        Write(dir, QStringLiteral("notes.jpg"), QByteArray("just some text, saved with the wrong name")),
        Write(dir, QStringLiteral("empty.bmp"), QByteArray()),
        dir.filePath(QStringLiteral("missing.jpg")),
    };
    for (const QString& path : cases) {
        const Result<Bitmap> loaded = LoadForImport(path);
        EXPECT_FALSE(loaded.Ok()) << path.toStdString();
        if (!loaded.Ok()) {
            EXPECT_FALSE(loaded.ErrorText().isEmpty());
        }
    }
}

// A picture of 20000 x 20000 pixels would take 400 MB decoded; it is reduced
// while it is read.
TEST(LoadForImport, HugePictureIsReducedWithinBoundedMemory) {
    QTemporaryDir dir;
    const QString path = Write(dir, QStringLiteral("huge.png"), HugeBlackPng(20000, 20000));
    const long before = PeakMegabytes();
    const Result<Bitmap> loaded = LoadForImport(path);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
    EXPECT_EQ(loaded.Value().Width(), kMaxImportSide);
    EXPECT_EQ(loaded.Value().Height(), kMaxImportSide);
    EXPECT_LT(PeakMegabytes() - before, 250);
}

TEST(ImagingErrorText, CodesAndRanges) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {20000, "General failure"},
        {20003, "Not enough memory available"},
        {20020, ""},
        {20045, "Internal Error - Call LEAD"},
        {20064, "Fixed palette data not found"},
        {20066, ""},
        {20076, "Premature end-of-line code"},
        {20090, "Twain operation was cancelled"},
        {20091, ""},
        {19999, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImagingErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
}

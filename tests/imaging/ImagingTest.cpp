/*
 * Tests the imaging layer: decoding of stored and imported formats, conversion to 24-bit RGB and
 * resizing. It also covers JPEG encoding with its quality-factor mapping, the FitWithin size rule,
 * and writing web JPEGs singly, several from one photo and in batches. Must and MustBytes unwrap
 * Result values, recording a failure and handing back an empty value when a result failed, so
 * later checks still run. Comparisons allow a per-channel tolerance wherever JPEG loss enters. The
 * WebImages fixture gives each test its own temporary directory and lists its files, to show that
 * failures leave no temporary files behind.
 */
#include "TestImages.h"

#include "imaging/Imaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

using namespace storemill;
using namespace storemill::imaging;

namespace {

// Unwraps a Result. On an error, it records a failure with the error's message and gives back an
// empty Bitmap rather than reading Value() from the failed result, so the test goes on and fails
// at its next checks.
Bitmap Must(Result<Bitmap> result) {
    EXPECT_TRUE(result.Ok()) << result.ErrorText().toStdString();
    return result.Ok() ? std::move(result).Value() : Bitmap();
}

// Does the same for encoded bytes, with an empty QByteArray on failure.
QByteArray MustBytes(Result<QByteArray> result) {
    EXPECT_TRUE(result.Ok()) << result.ErrorText().toStdString();
    return result.Ok() ? std::move(result).Value() : QByteArray();
}

// The largest difference of any channel between two pixel arrays.
int MaxDifference(const QByteArray& a, const QByteArray& b) {
    // Arrays of unequal size are reported here and then compared only over the shorter length.
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        worst =
            std::max(worst, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
    return worst;
}

// Repeats one pixel's channel values width times height times: Uniform(2, 1, {255, 0, 0}) gives
// six bytes, two pixels of the same colour.
QByteArray Uniform(int width, int height, std::initializer_list<int> pixel) {
    QByteArray bytes;
    for (int i = 0; i < width * height; ++i) {
        for (int v : pixel)
            bytes.append(static_cast<char>(v));
    }
    return bytes;
}

// Encodes the test pattern as a JPEG, at best quality unless a factor is given.
QByteArray JpegPhoto(int width, int height, int factor = kBestQualityFactor) {
    return MustBytes(
        EncodeJpeg(Must(FromPixels(width, height, 3, test::PatternPixels(width, height))), factor));
}

// A file that cannot be opened reads as empty, which none of the decodes or comparisons that
// follow accept.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Factor 2 maps to quality 100 and 255 to quality 1, and values beyond either end give that end's
// quality: -5 gives 100 and 1000 gives 1. In between, the quality never rises as the factor grows
// and never drops below 1.
TEST(QualityFactor, MapsMonotonicallyOntoJpegQuality) {
    EXPECT_EQ(QualityFactorToJpegQuality(2), 100);
    EXPECT_EQ(QualityFactorToJpegQuality(255), 1);
    EXPECT_EQ(QualityFactorToJpegQuality(-5), 100);
    EXPECT_EQ(QualityFactorToJpegQuality(1000), 1);
    for (int f = 3; f <= 255; ++f) {
        EXPECT_LE(QualityFactorToJpegQuality(f), QualityFactorToJpegQuality(f - 1)) << f;
        EXPECT_GE(QualityFactorToJpegQuality(f), 1) << f;
    }
    // The encoder really gets it: a lower factor gives a larger, better file.
    const QByteArray best = JpegPhoto(64, 48, 2);
    // The thumbnail factor must give a file strictly between the best and the worst in size.
    const QByteArray thumbnail = JpegPhoto(64, 48, kThumbnailQualityFactor);
    const QByteArray worst = JpegPhoto(64, 48, 255);
    EXPECT_GT(best.size(), thumbnail.size());
    EXPECT_GT(thumbnail.size(), worst.size());
}

// Only the longer side is compared with its limit, and a square counts as tall. A wider picture is
// scaled to the limit's width with its height following; a square or taller one is scaled to the
// limit's height. 997 by 991 in 150 by 150 gives a height of 991 times 150 over 997, about 149.1,
// written as 149. A picture already within the limit on its longer side stays as it is. No side
// drops below one pixel, and zero limits change nothing.
TEST(FitWithin, OnlyTheLongerSideIsTestedAndNothingGrows) {
    struct Case {
        Size image, limit, expected;
    };
    const Case cases[] = {
        {{1600, 1200}, {640, 480}, {640, 480}},
        {{500, 300}, {640, 200}, {500, 300}}, // wider than tall: the height is not tested
        {{400, 200}, {100, 100}, {100, 50}},
        {{50, 80}, {100, 100}, {50, 80}},
        {{300, 1200}, {640, 480}, {120, 480}},
        {{800, 800}, {100, 50}, {50, 50}}, // square counts as tall
        {{1000, 333}, {100, 100}, {100, 33}},
        {{997, 991}, {150, 150}, {150, 149}},
        {{1000, 1}, {100, 100}, {100, 1}}, // never below one pixel
        {{640, 480}, {640, 480}, {640, 480}},
        {{1600, 1200}, {0, 0}, {1600, 1200}}, // unset limits change nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width << "x" << c.image.height << " in " << c.limit.width
                                        << "x" << c.limit.height);
        const Size fitted = FitWithin(c.image, c.limit);
        EXPECT_EQ(fitted.width, c.expected.width);
        EXPECT_EQ(fitted.height, c.expected.height);
    }
}

// Encoding for the store and decoding back must be lossless for one, three and four bands, at 8
// bits per band. Storing the decoded bitmap again must give the same bytes.
TEST(Decode, StoredEncodingGivesBackTheSameBitmap) {
    struct Case {
        const char* name;
        int bands;
        QByteArray pixels;
    };
    QByteArray rgba = test::PatternPixels(9, 7);
    QByteArray withAlpha;
    // Each three-byte pixel gets an alpha equal to its byte offset modulo 256, so the alphas run
    // 0, 3, 6 and so on and differ across the picture.
    for (qsizetype i = 0; i < rgba.size(); i += 3)
        withAlpha += rgba.mid(i, 3) + static_cast<char>(i % 256);
    // The grey case reuses PatternPixels(3, 7): 3 times 7 times 3 is 63 bytes, exactly one byte
    // for each pixel of a 9 by 7 single-band picture.
    const Case cases[] = {
        {"rgb", 3, test::PatternPixels(9, 7)},
        {"rgb with alpha", 4, withAlpha},
        {"grey", 1, test::PatternPixels(3, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap original = Must(FromPixels(9, 7, c.bands, c.pixels));
        const Bitmap stored = Must(Decode(MustBytes(EncodeForStore(original))));
        EXPECT_EQ(stored.Width(), 9);
        EXPECT_EQ(stored.Height(), 7);
        EXPECT_EQ(stored.Bands(), c.bands);
        EXPECT_EQ(stored.BitsPerPixel(), 8 * c.bands);
        // Comparing through Rgb24Pixels puts both bitmaps in one layout, whatever their bands.
        EXPECT_EQ(MustBytes(Rgb24Pixels(stored)), MustBytes(Rgb24Pixels(original)));
        // Storing again changes nothing either.
        EXPECT_EQ(MustBytes(EncodeForStore(stored)), MustBytes(EncodeForStore(original)));
    }
}

// Each import format must decode to the 7 by 5 pattern. The lossless formats must match it
// exactly, while JPEG may differ by up to 24 per channel.
TEST(Decode, FilesOfEveryImportFormat) {
    const int w = 7, h = 5; // odd sizes exercise row padding
    const QByteArray rgb = test::PatternPixels(w, h);
    struct Case {
        const char* name;
        QByteArray file;
        int tolerance;
    };
    const Case cases[] = {
        {"bmp", test::BmpFile(w, h, rgb), 0},
        {"pcx", test::PcxFile(w, h, rgb), 0},
        {"tiff", test::TiffFile(w, h, rgb), 0},
        {"png", MustBytes(EncodeForStore(Must(FromPixels(w, h, 3, rgb)))), 0},
        {"jpeg", MustBytes(EncodeJpeg(Must(FromPixels(w, h, 3, rgb)), kBestQualityFactor)), 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Bitmap> decoded = Decode(c.file);
        ASSERT_TRUE(decoded.Ok()) << decoded.ErrorText().toStdString();
        EXPECT_EQ(decoded.Value().Width(), w);
        EXPECT_EQ(decoded.Value().Height(), h);
        EXPECT_LE(MaxDifference(MustBytes(Rgb24Pixels(decoded.Value())), rgb), c.tolerance);
    }
}

// Only the first frame of the two-frame GIF is decoded, so every pixel must be the first colour
// given.
TEST(Decode, GifGivesItsFirstFrame) {
    const QByteArray gif = test::AnimatedGif(30, 20, {0xFF0000, 0x0000FF});
    const Bitmap frame = Must(Decode(gif));
    EXPECT_EQ(frame.Width(), 30);
    EXPECT_EQ(frame.Height(), 20);
    const Bitmap rgb = Must(ToRgb24(frame));
    EXPECT_EQ(rgb.BitsPerPixel(), 24);
    EXPECT_EQ(MustBytes(Rgb24Pixels(rgb)), Uniform(30, 20, {255, 0, 0}));
}

// Every kind of damaged data must fail with the same message prefix, and a missing file's error
// must name its path.
TEST(Decode, DamagedDataFailsWithAMessage) {
    const QByteArray jpeg = JpegPhoto(64, 48);
    const QByteArray png =
        MustBytes(EncodeForStore(Must(FromPixels(64, 48, 3, test::PatternPixels(64, 48)))));
    QByteArray corruptHeader = png;
    corruptHeader[20] = '\x7F'; // inside the IHDR chunk: its checksum no longer matches
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is not an image at all, just some text")},
        {"cut-short jpeg", jpeg.left(jpeg.size() / 2)},
        {"cut-short png", png.left(png.size() / 2)},
        {"jpeg header only", jpeg.left(20)},
        {"corrupt png header", corruptHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Bitmap> decoded = Decode(c.bytes);
        EXPECT_FALSE(decoded.Ok());
        if (!decoded.Ok()) {
            EXPECT_TRUE(decoded.ErrorText().startsWith(QStringLiteral("The image could not be read: ")))
                << decoded.ErrorText().toStdString();
        }
    }
    const Result<Bitmap> missing = LoadFile(QStringLiteral("/nonexistent/photo.jpg"));
    ASSERT_FALSE(missing.Ok());
    EXPECT_TRUE(missing.ErrorText().contains(QStringLiteral("/nonexistent/photo.jpg")));
}

// Flattening half-transparent red (alpha 0x80) over white keeps red at 255 and turns green and
// blue into 255 times 127 over 255, which is 127, or 0x7f. The fully transparent pixel's hidden
// colour is dropped in favour of plain white.
TEST(ToRgb24, AlphaIsFlattenedOntoWhiteAndGreyExpanded) {
    // Left column fully transparent, middle half transparent red, right opaque green.
    QByteArray rgba;
    for (int y = 0; y < 2; ++y)
        rgba += QByteArray::fromHex("10203000"
                                    "ff000080"
                                    "00ff00ff");
    const Bitmap decoded = Must(Decode(MustBytes(EncodeForStore(Must(FromPixels(3, 2, 4, rgba))))));
    // The store round trip keeps the alpha, at 32 bits per pixel.
    EXPECT_TRUE(decoded.HasAlpha());
    EXPECT_EQ(decoded.BitsPerPixel(), 32);
    const Bitmap rgb = Must(ToRgb24(decoded));
    EXPECT_FALSE(rgb.HasAlpha());
    EXPECT_EQ(rgb.Bands(), 3);
    EXPECT_EQ(rgb.BitsPerPixel(), 24);
    const QByteArray pixels = MustBytes(Rgb24Pixels(rgb));
    // These are the first row's three pixels, 9 bytes; the second row is the same.
    EXPECT_EQ(pixels.left(9), QByteArray::fromHex("ffffff"
                                                  "ff7f7f"
                                                  "00ff00"));

    const Bitmap grey = Must(FromPixels(2, 1, 1, QByteArray::fromHex("0080")));
    EXPECT_EQ(grey.BitsPerPixel(), 8);
    // Grey values 0x00 and 0x80 become triplets of equal channels.
    EXPECT_EQ(MustBytes(Rgb24Pixels(Must(ToRgb24(grey)))), QByteArray::fromHex("000000"
                                                                               "808080"));
}

// Resize must give exactly the size asked for, larger sizes included, and must refuse a zero side
// or an empty bitmap.
TEST(Resize, HitsTheExactSize) {
    const Bitmap source = Must(FromPixels(160, 120, 3, test::PatternPixels(160, 120)));
    const Size sizes[] = {{64, 48}, {101, 37}, {1, 1}, {160, 1}, {333, 250}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const Bitmap resized = Must(Resize(source, size));
        EXPECT_EQ(resized.Width(), size.width);
        EXPECT_EQ(resized.Height(), size.height);
    }
    EXPECT_FALSE(Resize(source, {0, 10}).Ok());
    EXPECT_FALSE(Resize(Bitmap(), {10, 10}).Ok());

    // A plain colour stays that colour: the kernel's weights sum to one.
    const Bitmap plain = Must(FromPixels(40, 30, 3, Uniform(40, 30, {200, 100, 50})));
    // A tolerance of 1 leaves room for rounding only.
    EXPECT_LE(
        MaxDifference(MustBytes(Rgb24Pixels(Must(Resize(plain, {13, 9})))), Uniform(13, 9, {200, 100, 50})),
        1);
}

TEST(Resize, HiddenColourUnderTransparencyDoesNotBleed) {
    // Left half transparent black, right half opaque white: on white, every
    // resampled pixel must stay white.
    QByteArray rgba;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            rgba += x < 8 ? QByteArray::fromHex("00000000") : QByteArray::fromHex("ffffffff");
    }
    const Bitmap source = Must(FromPixels(16, 16, 4, rgba));
    const Bitmap reduced = Must(Resize(source, {7, 7}));
    EXPECT_TRUE(reduced.HasAlpha());
    // The reduced picture keeps its alpha, and its 24-bit pixels must stay within 2 of white
    // everywhere, including the columns where the two halves meet.
    EXPECT_LE(MaxDifference(MustBytes(Rgb24Pixels(reduced)), Uniform(7, 7, {255, 255, 255})), 2);
}

// At best quality, the 32 by 24 pattern must survive the JPEG round trip within 24 per channel,
// with three bands.
TEST(EncodeJpeg, DecodesToTheSamePictureAtBestQuality) {
    const QByteArray pattern = test::PatternPixels(32, 24);
    const Bitmap decoded = Must(Decode(JpegPhoto(32, 24)));
    EXPECT_EQ(decoded.Width(), 32);
    EXPECT_EQ(decoded.Bands(), 3);
    EXPECT_LE(MaxDifference(MustBytes(Rgb24Pixels(decoded)), pattern), 24);
}

class WebImages : public ::testing::Test {
protected:
    // Gives paths inside this test's own temporary directory, which is removed with the fixture.
    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // still be counted.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir m_dir;
};

// Each WriteWebJpeg case must return the size it wrote and leave a 24-bit JPEG of that size. With
// no limit, the photo keeps its own size. The 120 by 80 GIF in 60 by 60 gives 60 by 40. The 60 by
// 90 transparent PNG in 100 by 45 is tall, so it gets height 45 and width 30.
TEST_F(WebImages, ReducedWithTheSizeRuleAndWrittenAsJpeg) {
    const QByteArray gif = test::AnimatedGif(120, 80, {0x00FF00, 0xFF0000});
    QByteArray rgba;
    for (int i = 0; i < 60 * 90; ++i)
        rgba += QByteArray::fromHex("0000ff00"); // all transparent blue
    const QByteArray transparentPng = MustBytes(EncodeForStore(Must(FromPixels(60, 90, 4, rgba))));
    struct Case {
        const char* name;
        QByteArray photo;
        std::optional<Size> limit;
        Size expected;
    };
    const Case cases[] = {
        {"photo to item image", JpegPhoto(1600, 1200), Size{640, 480}, {640, 480}},
        {"photo to thumbnail", JpegPhoto(1600, 1200), Size{100, 100}, {100, 75}},
        {"odd ratio", JpegPhoto(997, 991), Size{150, 150}, {150, 149}},
        {"tall photo", JpegPhoto(333, 1000), Size{100, 100}, {33, 100}},
        {"within the limits", JpegPhoto(50, 80), Size{100, 100}, {50, 80}},
        {"resampling off", JpegPhoto(700, 300), std::nullopt, {700, 300}},
        {"gif first frame", gif, Size{60, 60}, {60, 40}},
        {"transparent png", transparentPng, Size{100, 45}, {30, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, replacing the previous case's file.
        const QString path = PathOf(QStringLiteral("item1.jpg"));
        const Result<Size> written = WriteWebJpeg(c.photo, c.limit, 75, path);
        ASSERT_TRUE(written.Ok()) << written.ErrorText().toStdString();
        EXPECT_EQ(written.Value(), c.expected);
        const QByteArray jpeg = ReadAll(path);
        // The file must begin as a JPEG stream does.
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
        const Bitmap image = Must(Decode(jpeg));
        EXPECT_EQ(image.Width(), c.expected.width);
        EXPECT_EQ(image.Height(), c.expected.height);
        EXPECT_EQ(image.BitsPerPixel(), 24);
    }
    // The colours come through: the GIF's first frame is green, the
    // transparent PNG turns white.
    ASSERT_TRUE(WriteWebJpeg(gif, Size{60, 60}, 2, PathOf(QStringLiteral("g.jpg"))).Ok());
    // At factor 2, the green frame must decode within 8 per channel of pure green.
    const QByteArray green = MustBytes(Rgb24Pixels(Must(Decode(ReadAll(PathOf(QStringLiteral("g.jpg")))))));
    EXPECT_LE(MaxDifference(green, Uniform(60, 40, {0, 255, 0})), 8);
    // With no limit, the transparent picture keeps its 60 by 90 size and must come out white.
    ASSERT_TRUE(WriteWebJpeg(transparentPng, std::nullopt, 2, PathOf(QStringLiteral("t.jpg"))).Ok());
    const QByteArray white = MustBytes(Rgb24Pixels(Must(Decode(ReadAll(PathOf(QStringLiteral("t.jpg")))))));
    EXPECT_LE(MaxDifference(white, Uniform(60, 90, {255, 255, 255})), 2);
}

// Writing must be all or nothing: failed writes keep the old file's bytes, and no temporary file
// is left beside it.
TEST_F(WebImages, FailureLeavesTheOldFileAndNoTemporaryFiles) {
    const QString path = PathOf(QStringLiteral("item7.jpg"));
    // This first good write gives the bytes that the later failures must not change.
    ASSERT_TRUE(WriteWebJpeg(JpegPhoto(64, 48), Size{32, 32}, 75, path).Ok());
    const QByteArray before = ReadAll(path);
    const QByteArray jpeg = JpegPhoto(64, 48);

    const Result<Size> garbage = WriteWebJpeg(QByteArray("not a photo"), Size{32, 32}, 75, path);
    EXPECT_FALSE(garbage.Ok());
    // Cut short: the header reads fine, the damage shows only while decoding.
    const Result<Size> truncated = WriteWebJpeg(jpeg.left(jpeg.size() * 2 / 3), Size{32, 32}, 75, path);
    EXPECT_FALSE(truncated.Ok());
    // Without a limit, the truncated photo must fail as well, so writing at full size reads the
    // whole photo too.
    const Result<Size> fullSize = WriteWebJpeg(jpeg.left(jpeg.size() * 2 / 3), std::nullopt, 75, path);
    EXPECT_FALSE(fullSize.Ok());
    EXPECT_EQ(ReadAll(path), before);

    const Result<Size> noDirectory =
        WriteWebJpeg(jpeg, Size{32, 32}, 75, PathOf(QStringLiteral("missing/x.jpg")));
    ASSERT_FALSE(noDirectory.Ok());
    // The error must name the path that could not be written.
    EXPECT_TRUE(noDirectory.ErrorText().contains(QStringLiteral("missing/x.jpg")));
    const Bitmap bitmap = Must(Decode(jpeg));
    // WriteJpeg, given a decoded bitmap, must fail the same way.
    EXPECT_FALSE(WriteJpeg(bitmap, PathOf(QStringLiteral("missing/y.jpg")), 75).Ok());
    // After all these failures, only the first good file remains.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("item7.jpg")});

    // The rename fails when a directory holds the name: the temporary file goes.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.jpg")));
    EXPECT_FALSE(WriteJpeg(bitmap, PathOf(QStringLiteral("taken.jpg")), 75).Ok());
    EXPECT_EQ(Files(), QStringList{QStringLiteral("item7.jpg")});

    // Replacing a file goes through a temporary file too, and the result is
    // readable by others (a web server) as any new file would be.
    const mode_t oldMask = umask(022);
    ASSERT_TRUE(WriteJpeg(bitmap, path, 2).Ok());
    umask(oldMask);
    // The replacing write holds the full 64-pixel-wide bitmap.
    EXPECT_EQ(Must(Decode(ReadAll(path))).Width(), 64);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("item7.jpg")});
    EXPECT_TRUE(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
}

// A photograph-like picture: smooth gradients under fine noise, the same for
// the same seed.
QByteArray GradientWithNoise(int width, int height, unsigned seed) {
    // Fills three channels: one rising with x, one with y and one along the diagonal. Each is
    // shifted by the same grain and clamped to 0 to 255.
    QByteArray rgb(static_cast<qsizetype>(width) * height * 3, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(rgb.data());
    // The shift-and-xor steps advance an unsigned state, so the grain sequence depends only on the
    // seed.
    unsigned state = 2463534242u + seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // state % 41 runs from 0 to 40, so the grain runs from -20 to 20.
            const int grain = static_cast<int>(state % 41) - 20;
            // For width 1600, x = 800 gives 800 times 255 over 1600, which is 127. The gradient
            // never reaches 255, since x stays below the width.
            const int base[3] = {x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height)};
            for (int v : base)
                *out++ = static_cast<unsigned char>(std::clamp(v + grain, 0, 255));
        }
    }
    return rgb;
}

// The mean difference per channel between two decoded files of one size.
double MeanDifference(const QString& a, const QString& b) {
    const QByteArray pa = MustBytes(Rgb24Pixels(Must(LoadFile(a))));
    const QByteArray pb = MustBytes(Rgb24Pixels(Must(LoadFile(b))));
    EXPECT_EQ(pa.size(), pb.size());
    if (pa.size() != pb.size() || pa.isEmpty())
        return 255;
    double total = 0;
    for (qsizetype i = 0; i < pa.size(); ++i)
        total += std::abs(static_cast<unsigned char>(pa[i]) - static_cast<unsigned char>(pb[i]));
    return total / static_cast<double>(pa.size());
}

// WriteWebJpegs writes several outputs from one photo, each with its own limit, factor and path,
// and answers in the outputs' order. Each pair must match two separate WriteWebJpeg calls in size
// and stay within a mean difference of 2 per channel.
TEST_F(WebImages, OneDecodeForBothSizesLooksLikeTwo) {
    struct Case {
        const char* name;
        QByteArray photo;
        std::optional<Size> itemLimit;
        Size thumbnailLimit;
    };
    // Stores a photograph encoded at factor 27.
    const auto jpeg = [](int w, int h, unsigned seed) {
        return MustBytes(EncodeJpeg(Must(FromPixels(w, h, 3, GradientWithNoise(w, h, seed))), 27));
    };
    const auto png = [](int w, int h, unsigned seed) {
        return MustBytes(EncodeForStore(Must(FromPixels(w, h, 3, GradientWithNoise(w, h, seed)))));
    };
    const Case cases[] = {
        {"landscape jpeg", jpeg(1600, 1200, 1), Size{600, 600}, Size{100, 100}},
        {"portrait stored png", png(700, 1100, 2), Size{300, 300}, Size{100, 100}},
        {"item image at full size", jpeg(640, 480, 3), std::nullopt, Size{120, 120}},
        // A thumbnail limit above the item image's: the thumbnail is the larger.
        {"thumbnail larger", jpeg(1000, 800, 4), Size{90, 90}, Size{250, 250}},
        // Within both limits: both pictures at the photo's own size.
        {"small stored png", png(50, 80, 5), Size{300, 300}, Size{100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = PathOf(QStringLiteral("item1.jpg")),
                      small = PathOf(QStringLiteral("sm-item1.jpg"));
        // The item output is listed first, so both[0] is the item image and both[1] the thumbnail.
        const std::vector<Result<Size>> both = WriteWebJpegs(
            c.photo, {{c.itemLimit, 75, item}, {c.thumbnailLimit, kThumbnailQualityFactor, small}});
        ASSERT_EQ(both.size(), 2u);
        ASSERT_TRUE(both[0].Ok() && both[1].Ok());
        const Result<Size> itemAlone =
            WriteWebJpeg(c.photo, c.itemLimit, 75, PathOf(QStringLiteral("a.jpg")));
        const Result<Size> smallAlone =
            WriteWebJpeg(c.photo, c.thumbnailLimit, kThumbnailQualityFactor, PathOf(QStringLiteral("b.jpg")));
        ASSERT_TRUE(itemAlone.Ok() && smallAlone.Ok());
        EXPECT_EQ(both[0].Value(), itemAlone.Value());
        EXPECT_EQ(both[1].Value(), smallAlone.Value());
        EXPECT_EQ(Must(LoadFile(item)).Width(), itemAlone.Value().width);
        EXPECT_EQ(Must(LoadFile(small)).Height(), smallAlone.Value().height);
        EXPECT_LT(MeanDifference(item, PathOf(QStringLiteral("a.jpg"))), 2.0);
        EXPECT_LT(MeanDifference(small, PathOf(QStringLiteral("b.jpg"))), 2.0);
    }
}

// Store images are reduced while the photograph is decoded: they must look like
// the same sizes resampled from the photograph at its full size.
TEST_F(WebImages, ReducedWhileDecodingLooksLikeTheFullPictureResampled) {
    struct Case {
        const char* name;
        Size photo;
        int photoFactor; // the stored photograph's own quality
        std::vector<Size> limits;
    };
    const Case cases[] = {
        {"item image and thumbnail", {1600, 1200}, 27, {{600, 600}, {100, 100}}},
        // Half size: a half-size decode would leave nothing to resample.
        {"exactly half", {1600, 1200}, 27, {{800, 800}}},
        // The least margin a reduced decode leaves to resample.
        {"a quarter more than wanted", {1600, 1200}, 27, {{640, 640}}},
        // A thumbnail alone comes from an eighth-size decode.
        {"thumbnail alone", {1600, 1200}, 27, {{100, 100}}},
        // Sides the decoder's factors do not divide; chroma stored at half size.
        {"odd sides, subsampled chroma", {1001, 777}, 100, {{250, 250}, {100, 100}}},
        {"portrait", {900, 1500}, 27, {{300, 300}, {120, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap original = Must(FromPixels(c.photo.width, c.photo.height, 3,
                                                GradientWithNoise(c.photo.width, c.photo.height, 7)));
        // The photo is JPEG-encoded at its case's own factor.
        const QByteArray photo = MustBytes(EncodeJpeg(original, c.photoFactor));
        // A full-size decode of the same photo is the source for the references.
        const Bitmap decoded = Must(Decode(photo));
        std::vector<WebJpegOutput> outputs;
        for (size_t i = 0; i < c.limits.size(); ++i)
            outputs.push_back({c.limits[i], 75, PathOf(QStringLiteral("made%1.jpg").arg(i))});
        const std::vector<Result<Size>> made = WriteWebJpegs(photo, outputs);
        ASSERT_EQ(made.size(), c.limits.size());
        for (size_t i = 0; i < c.limits.size(); ++i) {
            // The expected size comes from FitWithin on the photo's full size: 1600 by 1200 within
            // 600 by 600 gives 600 by 450.
            const Size size = FitWithin(c.photo, c.limits[i]);
            ASSERT_TRUE(made[i].Ok()) << made[i].ErrorText().toStdString();
            EXPECT_EQ(made[i].Value(), size);
            const QString reference = PathOf(QStringLiteral("reference%1.jpg").arg(i));
            // The reference is the full decode resized straight to that size and written at the
            // same factor 75, so the only difference between the two files is how the picture was
            // reduced.
            ASSERT_TRUE(WriteJpeg(Must(Resize(decoded, size)), reference, 75).Ok());
            EXPECT_LT(MeanDifference(outputs[i].path, reference), 2.0);
        }
    }
}

// WriteWebJpegBatch takes jobs, each a photo with its outputs, and answers with one result list
// per job in job order. A failure must touch only the outputs that failed.
TEST_F(WebImages, BatchAnswersInOrderAndFailsOnlyWhatFailed) {
    std::vector<WebJpegJob> jobs;
    for (int n = 0; n < 7; ++n) {
        // Widths run from 200 to 440 at height 150, so every job is wider than tall.
        const int width = 200 + 40 * n;
        jobs.push_back(
            {MustBytes(EncodeJpeg(Must(FromPixels(width, 150, 3, GradientWithNoise(width, 150, n))), 27)),
             {{Size{100, 100}, 75, PathOf(QStringLiteral("item%1.jpg").arg(n))},
              {Size{40, 40}, kThumbnailQualityFactor, PathOf(QStringLiteral("sm-item%1.jpg").arg(n))}}});
    }
    // A photo that cannot be decoded fails both of job 2's outputs.
    jobs[2].photo = "not a photo";
    // Only job 4's thumbnail goes to a missing directory, so its item image must still be written.
    jobs[4].outputs[1].path = PathOf(QStringLiteral("missing/sm-item4.jpg"));
    const std::vector<std::vector<Result<Size>>> written = WriteWebJpegBatch(jobs);
    ASSERT_EQ(written.size(), jobs.size());
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(written[n].size(), 2u);
        const int width = 200 + 40 * n;
        EXPECT_EQ(written[n][0].Ok(), n != 2);
        EXPECT_EQ(written[n][1].Ok(), n != 2 && n != 4);
        if (written[n][0].Ok()) {
            // For n = 0, 200 by 150 within 100 by 100 gives 100 by 75, and within 40 by 40 it
            // gives 40 by 30.
            EXPECT_EQ(written[n][0].Value(), FitWithin({width, 150}, {100, 100}));
        }
        if (written[n][1].Ok()) {
            EXPECT_EQ(written[n][1].Value(), FitWithin({width, 150}, {40, 40}));
        }
    }
    EXPECT_TRUE(written[4][1].ErrorText().contains(QStringLiteral("missing/sm-item4.jpg")));
    EXPECT_TRUE(written[2][0].ErrorText().startsWith(QStringLiteral("The image could not be read")));
    // Seven jobs of two files each make 14. Taking away job 2's two files and job 4's thumbnail
    // leaves 11.
    EXPECT_EQ(Files().size(), 11); // no temporary files left behind
}

} // namespace

#include "Imaging.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace storemill::imaging {

struct Bitmap::Data {
    vips::VImage image;
};

namespace {

using vips::VImage;

// Operation results kept for reuse. The program runs each image through its
// pipeline once, so a large cache would only hold on to photographs.
constexpr int kCacheOperations = 16;
constexpr size_t kCacheBytes = 16 * 1024 * 1024;
constexpr int kCacheFiles = 4;
// libvips starts one worker per core by default; more than a few gains nothing
// on these small images and costs memory.
constexpr int kMaxWorkers = 4;

struct BlobUnref {
    void operator()(VipsBlob* blob) const {
        if (blob)
            vips_area_unref(VIPS_AREA(blob));
    }
};
using BlobPtr = std::unique_ptr<VipsBlob, BlobUnref>;

QByteArray BlobBytes(const BlobPtr& blob) {
    size_t size = 0;
    const void* data = vips_blob_get(blob.get(), &size);
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

// libvips reports through its error buffer, several lines at times.
QString Reason(const std::exception& e) {
    QString text = QString::fromUtf8(e.what()).trimmed();
    vips_error_clear();
    text.replace(u'\n', QStringLiteral("; "));
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

Error ReadError(const std::exception& e) {
    return Error{QStringLiteral("The image could not be read: ") + Reason(e)};
}

Error ProcessError(const std::exception& e) {
    return Error{QStringLiteral("The image could not be processed: ") + Reason(e)};
}

Error NotStarted() {
    return Error{QStringLiteral("The imaging library could not be started.")};
}
Error NoImage() {
    return Error{QStringLiteral("There is no image.")};
}

bool EnsureStarted() {
    return Initialise("storemill");
}

Bitmap Wrap(VImage image) {
    return Bitmap(std::make_shared<const Bitmap::Data>(Bitmap::Data{std::move(image)}));
}

// Pictures are read once, in order, and cut-short data is an error rather
// than a grey bottom.
vips::VOption* LoadOptions() {
    return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// A loaded image that stays valid after its source bytes are gone: decoded in
// full into memory.
VImage DecodeToMemory(const void* data, size_t size) {
    return VImage::new_from_buffer(data, size, "", LoadOptions()).copy_memory();
}

VImage Rgb24(VImage image) {
    // Images from unusual loaders may carry no usable colour space.
    const VipsInterpretation guessed = vips_image_guess_interpretation(image.get_image());
    if (guessed != image.interpretation())
        image = image.copy(VImage::option()->set("interpretation", guessed));
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha())
        image = image.flatten(VImage::option()->set("background", std::vector<double>{255.0, 255.0, 255.0}));
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 3)
        image = image.extract_band(0, VImage::option()->set("n", 3));
    else if (image.bands() == 2)
        image = image.extract_band(0);
    if (image.bands() == 1)
        image = image.bandjoin(std::vector<VImage>{image, image});
    return image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Resampling lands on the rounded size; should rounding ever differ by a
// pixel, the edge pixels are repeated or cut so that callers get what they
// asked for.
VImage ExactSize(VImage image, Size size) {
    if (image.width() == size.width && image.height() == size.height)
        return image;
    return image.embed(0, 0, size.width, size.height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

VImage ResizeImage(VImage image, Size size) {
    if (image.width() == size.width && image.height() == size.height)
        return image;
    const double hscale = static_cast<double>(size.width) / image.width();
    const double vscale = static_cast<double>(size.height) / image.height();
    const VipsBandFormat format = image.format();
    const bool alpha = image.has_alpha();
    // Colours under transparent pixels must not bleed into visible ones.
    if (alpha)
        image = image.premultiply();
    image =
        image.resize(hscale, VImage::option()->set("vscale", vscale)->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (alpha)
        image = image.unpremultiply().cast(format);
    return ExactSize(image, size);
}

bool IsJpeg(const VImage& image) {
    const char* loader = nullptr;
    return vips_image_get_typeof(image.get_image(), VIPS_META_LOADER) != 0 &&
           vips_image_get_string(image.get_image(), VIPS_META_LOADER, &loader) == 0 && loader &&
           std::strcmp(loader, "jpegload_buffer") == 0;
}

// The largest factor (8, 4 or 2) by which the JPEG decoder can reduce a
// picture while still leaving a quarter more than the size wanted on each side
// (the decoder rounds its sides up); 1 when none can. The decoder's reduction
// keeps more of the finest detail than Lanczos does: the margin left for the
// Lanczos step makes the result look like a reduction of the full picture.
int JpegShrink(Size original, Size wanted) {
    for (int factor : {8, 4, 2}) {
        const auto enough = [factor](int side, int wantedSide) {
            return 4 * ((side + factor - 1) / factor) >= 5 * wantedSide;
        };
        if (enough(original.width, wanted.width) && enough(original.height, wanted.height))
            return factor;
    }
    return 1;
}

QByteArray JpegBytes(const VImage& rgb, int qualityFactor) {
    BlobPtr blob(rgb.jpegsave_buffer(
        VImage::option()->set("Q", QualityFactorToJpegQuality(qualityFactor))->set("strip", true)));
    return BlobBytes(blob);
}

// Written beside the target and renamed over it, so that the file is always
// either the old one or the complete new one, and nothing is left behind on
// failure. Not flushed to disk: a store image can always be made again, and a
// sync for each of thousands of files would dominate a run on a slow disk.
Status WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const auto failed = [&path](const QString& reason) {
        return Error{QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ") + reason};
    };
    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(path + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                           QLatin1Char('0')));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // Only a name already taken is worth another try.
        if (attempt == 3 || !QFile::exists(temp.fileName()))
            return failed(temp.errorString());
    }
    const bool written = temp.write(bytes) == bytes.size();
    const QString writeError = temp.errorString();
    temp.close();
    if (!written || temp.error() != QFileDevice::NoError) {
        QFile::remove(temp.fileName());
        return failed(written ? temp.errorString() : writeError);
    }
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp.fileName());
        return failed(reason);
    }
    return std::monostate{};
}

} // namespace

int Bitmap::Width() const {
    return m_data ? m_data->image.width() : 0;
}
int Bitmap::Height() const {
    return m_data ? m_data->image.height() : 0;
}
int Bitmap::Bands() const {
    return m_data ? m_data->image.bands() : 0;
}

int Bitmap::BitsPerPixel() const {
    if (!m_data)
        return 0;
    const auto bytesPerBand = static_cast<int>(vips_format_sizeof(m_data->image.format()));
    return m_data->image.bands() * bytesPerBand * 8;
}

bool Bitmap::HasAlpha() const {
    return m_data && m_data->image.has_alpha();
}

bool Initialise(const char* programName) {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [programName] {
        if (VIPS_INIT(programName) != 0)
            return;
        // Damaged images come back to the caller as errors; libvips' own
        // warnings about them would only garble the progress line on the
        // terminal of an unattended run.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
            nullptr);
        vips_cache_set_max(kCacheOperations);
        vips_cache_set_max_mem(kCacheBytes);
        vips_cache_set_max_files(kCacheFiles);
        // A setting made by the user in the environment wins.
        if (qEnvironmentVariableIsEmpty("VIPS_CONCURRENCY"))
            vips_concurrency_set(std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers));
        started = true;
    });
    return started;
}

void StartInBackground() {
    // Kept until the program ends, which waits for a start still going on.
    static std::future<void> start = std::async(std::launch::async, [] { EnsureStarted(); });
}

int QualityFactorToJpegQuality(int factor) {
    const int f = std::clamp(factor, kBestQualityFactor, kWorstQualityFactor);
    constexpr int factorSpan = kWorstQualityFactor - kBestQualityFactor; // 253
    constexpr int qualitySpan = 100 - 1;
    // Linear from 2 -> 100 to 255 -> 1, rounded to the nearest step.
    return 100 - ((f - kBestQualityFactor) * qualitySpan + factorSpan / 2) / factorSpan;
}

Size FitWithin(Size image, Size limit) {
    float ratio = 0.0f;
    if (image.width > image.height) {
        if (limit.width <= 0 || image.width <= limit.width)
            return image;
        ratio = static_cast<float>(limit.width) / static_cast<float>(image.width);
    } else {
        if (limit.height <= 0 || image.height <= limit.height)
            return image;
        ratio = static_cast<float>(limit.height) / static_cast<float>(image.height);
    }
    const auto scaled = [ratio](int side) {
        return std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(side) * ratio)));
    };
    return Size{scaled(image.width), scaled(image.height)};
}

Result<Bitmap> Decode(const QByteArray& bytes) {
    if (!EnsureStarted())
        return NotStarted();
    if (bytes.isEmpty())
        return Error{QStringLiteral("The image could not be read: there is no image data.")};
    try {
        return Wrap(DecodeToMemory(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const std::exception& e) {
        return ReadError(e);
    }
}

Result<Bitmap> LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("The file ") + path + QStringLiteral(" could not be opened: ") +
                     file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{QStringLiteral("The file ") + path + QStringLiteral(" could not be read: ") +
                     file.errorString()};
    return Decode(bytes);
}

bool IsWebImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Judged by the file's own signature, not its name, before decoding: libvips
    // would also read formats no browser shows.
    const bool webKind = bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a") ||
                         bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n");
    return webKind && Decode(bytes).Ok();
}

Result<Bitmap> FromPixels(int width, int height, int bands, const QByteArray& pixels) {
    if (!EnsureStarted())
        return NotStarted();
    if (width <= 0 || height <= 0 || bands < 1 || bands > 4 ||
        pixels.size() != static_cast<qsizetype>(width) * height * bands)
        return Error{QStringLiteral("The pixel data does not match the image size.")};
    try {
        VipsImage* raw = vips_image_new_from_memory_copy(
            pixels.constData(), static_cast<size_t>(pixels.size()), width, height, bands, VIPS_FORMAT_UCHAR);
        if (!raw)
            throw vips::VError();
        const VImage image(raw);
        const VipsInterpretation interpretation =
            bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        return Wrap(image.copy(VImage::option()->set("interpretation", interpretation)));
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Result<QByteArray> Rgb24Pixels(const Bitmap& bitmap) {
    if (bitmap.IsNull())
        return NoImage();
    try {
        const VImage rgb = Rgb24(bitmap.Get()->image);
        size_t size = 0;
        void* memory = rgb.write_to_memory(&size);
        QByteArray bytes(static_cast<const char*>(memory), static_cast<qsizetype>(size));
        g_free(memory);
        return bytes;
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Result<Bitmap> ToRgb24(const Bitmap& bitmap) {
    if (bitmap.IsNull())
        return NoImage();
    try {
        return Wrap(Rgb24(bitmap.Get()->image).copy_memory());
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Result<Bitmap> Resize(const Bitmap& bitmap, Size size) {
    if (bitmap.IsNull())
        return NoImage();
    if (size.width <= 0 || size.height <= 0)
        return Error{QStringLiteral("The image size %1 x %2 is not valid.").arg(size.width).arg(size.height)};
    try {
        return Wrap(ResizeImage(bitmap.Get()->image, size).copy_memory());
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Result<QByteArray> EncodeJpeg(const Bitmap& bitmap, int qualityFactor) {
    if (bitmap.IsNull())
        return NoImage();
    try {
        return JpegBytes(Rgb24(bitmap.Get()->image), qualityFactor);
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Status WriteJpeg(const Bitmap& bitmap, const QString& path, int qualityFactor) {
    Result<QByteArray> jpeg = EncodeJpeg(bitmap, qualityFactor);
    if (!jpeg)
        return Error{jpeg.ErrorText()};
    return WriteFileAtomically(path, jpeg.Value());
}

Result<QByteArray> EncodeForStore(const Bitmap& bitmap) {
    if (bitmap.IsNull())
        return NoImage();
    try {
        VImage image = bitmap.Get()->image;
        // PNG holds grey or RGB, with or without alpha, at 8 or 16 bits; other
        // colour spaces (CMYK, Lab, ...) are stored as sRGB.
        switch (image.interpretation()) {
        case VIPS_INTERPRETATION_sRGB:
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_RGB16:
        case VIPS_INTERPRETATION_GREY16:
            break;
        default:
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        }
        if (image.format() != VIPS_FORMAT_UCHAR && image.format() != VIPS_FORMAT_USHORT)
            image = image.cast(VIPS_FORMAT_UCHAR);
        if (image.bands() > 4)
            image = image.extract_band(0, VImage::option()->set("n", 4));
        BlobPtr blob(image.pngsave_buffer());
        return BlobBytes(blob);
    } catch (const std::exception& e) {
        return ProcessError(e);
    }
}

Result<Size> WriteWebJpeg(const QByteArray& photo, const std::optional<Size>& limit, int qualityFactor,
                          const QString& path) {
    std::vector<Result<Size>> written = WriteWebJpegs(photo, {WebJpegOutput{limit, qualityFactor, path}});
    return std::move(written.front());
}

std::vector<Result<Size>> WriteWebJpegs(const QByteArray& photo, const std::vector<WebJpegOutput>& outputs) {
    const auto failAll = [&outputs](const Error& error) {
        return std::vector<Result<Size>>(outputs.size(), Result<Size>(error));
    };
    if (outputs.empty())
        return {};
    if (!EnsureStarted())
        return failAll(NotStarted());
    if (photo.isEmpty())
        return failAll(Error{QStringLiteral("The image could not be read: there is no image data.")});
    std::vector<Size> targets;
    std::vector<QByteArray> jpegs;
    try {
        // libvips owns this copy: operations it keeps in its cache can never
        // refer to memory the caller has freed.
        const BlobPtr source(vips_blob_copy(photo.constData(), static_cast<size_t>(photo.size())));
        size_t sourceSize = 0;
        const void* sourceData = vips_blob_get(source.get(), &sourceSize);
        // Only the header is read here; pixels are decoded once, below.
        VImage image = VImage::new_from_buffer(sourceData, sourceSize, "", LoadOptions());
        const Size original{image.width(), image.height()};
        Size largest{0, 0};
        for (const WebJpegOutput& output : outputs) {
            targets.push_back(output.limit ? FitWithin(original, *output.limit) : original);
            const Size& t = targets.back();
            if (static_cast<qint64>(t.width) * t.height > static_cast<qint64>(largest.width) * largest.height)
                largest = t;
        }
        const int shrink = IsJpeg(image) ? JpegShrink(original, largest) : 1;
        if (shrink > 1)
            image = VImage::jpegload_buffer(source.get(), LoadOptions()->set("shrink", shrink));
        image = ResizeImage(image, largest);
        // Decoded pixels are read once, in order: with more than one picture
        // to make, they are kept in memory for all of them.
        if (outputs.size() > 1)
            image = image.copy_memory();
        for (const Size& target : targets) {
            const VImage sized = ResizeImage(image, target);
            jpegs.push_back(JpegBytes(Rgb24(sized), outputs[jpegs.size()].qualityFactor));
        }
    } catch (const std::exception& e) {
        return failAll(ReadError(e));
    }
    std::vector<Result<Size>> results;
    results.reserve(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Status written = WriteFileAtomically(outputs[i].path, jpegs[i]);
        results.push_back(written ? Result<Size>(targets[i]) : Result<Size>(Error{written.ErrorText()}));
    }
    return results;
}

std::vector<std::vector<Result<Size>>> WriteWebJpegBatch(const std::vector<WebJpegJob>& jobs) {
    std::vector<std::optional<std::vector<Result<Size>>>> answers(jobs.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            answers[i] = WriteWebJpegs(jobs[i].photo, jobs[i].outputs);
    };
    const size_t workers =
        std::min(jobs.size(), static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers)));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::vector<Result<Size>>> results;
    results.reserve(jobs.size());
    for (auto& answer : answers)
        results.push_back(std::move(*answer));
    return results;
}

Size FitInsideBox(Size image, Size box) {
    if (image.width <= box.width && image.height <= box.height)
        return image;
    if (box.width <= 0 || box.height <= 0)
        return image;
    const double ratio = std::min(static_cast<double>(box.width) / image.width,
                                  static_cast<double>(box.height) / image.height);
    const auto scaled = [ratio](int side) {
        return std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(side) * ratio)));
    };
    return Size{std::min(box.width, scaled(image.width)), std::min(box.height, scaled(image.height))};
}

Result<Bitmap> LoadForImport(const QString& path, const std::function<Size(Size upright)>& target) {
    if (!EnsureStarted())
        return NotStarted();
    const QFileInfo info(path);
    if (!info.isFile())
        return Error{QStringLiteral("The file ") + path + QStringLiteral(" could not be found.")};
    try {
        const QByteArray name = QFile::encodeName(path);
        // Only the header is read here.
        const VImage header = VImage::new_from_file(name.constData(), LoadOptions());
        // Orientations 5 to 8 turn the picture a quarter.
        const int orientation = vips_image_get_typeof(header.get_image(), VIPS_META_ORIENTATION) != 0
                                    ? header.get_int(VIPS_META_ORIENTATION)
                                    : 1;
        const bool quarterTurn = orientation >= 5 && orientation <= 8;
        const Size upright =
            quarterTurn ? Size{header.height(), header.width()} : Size{header.width(), header.height()};
        Size wanted = target ? target(upright) : upright;
        wanted = FitInsideBox(wanted, Size{kMaxImportSide, kMaxImportSide});
        wanted.width = std::max(1, wanted.width);
        wanted.height = std::max(1, wanted.height);
        // thumbnail turns the picture upright, shrinks while decoding where
        // the loader can (JPEG, for one) and streams the rest, so a huge file
        // never lies in memory at its full size.
        VImage image = VImage::thumbnail(name.constData(), wanted.width,
                                         VImage::option()
                                             ->set("height", wanted.height)
                                             ->set("size", VIPS_SIZE_FORCE)
                                             // thumbnail's own fail_on does not reach the loader
                                             ->set("option_string", "fail_on=truncated"));
        return Wrap(ExactSize(image, wanted).copy_memory());
    } catch (const std::exception& e) {
        return ReadError(e);
    }
}

} // namespace storemill::imaging

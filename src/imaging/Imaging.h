#pragma once

#include <QByteArray>
#include <QString>

#include "shell/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The one wrapper around libvips: decoding stored photographs and imported
// files, converting to 24-bit colour, resizing and writing JPEG files. No other
// file of the program includes libvips; every call here reports a failure as an
// Error instead of throwing.
namespace storemill::imaging {

// Quality factors run from 2 (best) to 255 (smallest file).
inline constexpr int kBestQualityFactor = 2;
inline constexpr int kWorstQualityFactor = 255;
// Thumbnails are always written with this factor.
inline constexpr int kThumbnailQualityFactor = 64;

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Imaging calls report failures in the program's one Result type.
using shell::Failure;
using shell::Result;
using shell::Status;
using Error = shell::Failure;

// A decoded image held in memory; copies share the pixels, which never change.
class Bitmap {
public:
    struct Data; // the libvips image, known only to the wrapper

    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    bool IsNull() const { return !m_data; }
    int Width() const;
    int Height() const;
    // Channels per pixel, an alpha channel included.
    int Bands() const;
    // Bands times bits per band: 24 for the form written into the store.
    int BitsPerPixel() const;
    bool HasAlpha() const;
    const Data* Get() const { return m_data.get(); }

private:
    std::shared_ptr<const Data> m_data;
};

// Starts libvips once for the process (with a small operation cache and one
// worker thread per core); later calls do nothing. Every function below calls
// it with "storemill" when the program has not. False when libvips failed.
bool Initialise(const char* programName);
// Starts libvips as Initialise does, on a thread of its own: loading it and
// its modules takes a while that a run which will need it can spend on
// something else. Whatever needs libvips first waits for that start.
void StartInBackground();

// The JPEG quality (100 best .. 1) for a quality factor (2 best .. 255);
// monotonic, factors outside 2..255 are taken as the nearer end.
int QualityFactorToJpegQuality(int factor);

// The size rule for thumbnails, item page images and imported photographs:
// only the longer side is compared with its limit (the width when wider than
// tall, else the height); when it exceeds it, both sides are scaled by limit /
// side and rounded, at least 1 pixel. Nothing is ever enlarged. A limit of 0
// or less (an unset preference) changes nothing.
Size FitWithin(Size image, Size limit);

// Decodes encoded image bytes of any format libvips reads (JPEG, PNG, GIF's
// first frame, BMP, PCX, TIFF, ...), keeping the file's own bands and depth.
// Damaged, cut-short or unknown data gives an Error.
Result<Bitmap> Decode(const QByteArray& bytes);
// Reads and decodes a local file.
Result<Bitmap> LoadFile(const QString& path);

// True when the file is a GIF, JPEG or PNG image that decodes: the kinds of
// graphic a web page shows. Files of any other kind, or damaged, answer false.
bool IsWebImage(const QString& path);

// A bitmap from 8-bit pixels, row after row, bands (1 grey, 2 grey + alpha,
// 3 RGB, 4 RGB + alpha) interleaved; pixels must hold width x height x bands bytes.
Result<Bitmap> FromPixels(int width, int height, int bands, const QByteArray& pixels);
// The bitmap as 24-bit sRGB pixels (converted as ToRgb24 does), row after row:
// what a display needs.
Result<QByteArray> Rgb24Pixels(const Bitmap& bitmap);

// 24 bits per pixel, sRGB: grey and palette images are expanded, other colour
// spaces and depths converted, and transparency flattened onto white.
Result<Bitmap> ToRgb24(const Bitmap& bitmap);
// Resamples to exactly the given size (Lanczos 3; transparent edges stay clean).
Result<Bitmap> Resize(const Bitmap& bitmap, Size size);

// A baseline JPEG of the bitmap converted to 24 bits, metadata left out.
Result<QByteArray> EncodeJpeg(const Bitmap& bitmap, int qualityFactor);
// Writes that JPEG to path through a temporary file renamed into place, so
// the file is either the old one or the complete new one.
Status WriteJpeg(const Bitmap& bitmap, const QString& path, int qualityFactor);

// The bytes to keep in an item's "photo" field: PNG, which decodes back to
// exactly the same bitmap, so storing a photograph again never loses detail.
Result<QByteArray> EncodeForStore(const Bitmap& bitmap);

// Makes a store image (item page image or thumbnail) from stored photograph
// bytes in one pass: decoded, reduced with FitWithin when a limit is given
// (kept at full size without one), converted to 24 bits, written like
// WriteJpeg. Reduction happens while decoding where the format allows it.
// Answers the size written.
Result<Size> WriteWebJpeg(const QByteArray& photo, const std::optional<Size>& limit, int qualityFactor,
                          const QString& path);

// One store image to make from a photograph.
struct WebJpegOutput {
    std::optional<Size> limit; // none: full size
    int qualityFactor = kThumbnailQualityFactor;
    QString path;
};

// Makes several store images (an item page image and its thumbnail, say)
// from one photograph, decoding it once: a JPEG is reduced while decoding, by
// as much as leaves a quarter more than the largest size wanted on each side,
// and resampled to that size, which then gives the smaller ones. Each output is
// written like WriteWebJpeg, in the order given, and has its own answer: a
// photograph that cannot be read fails them all, a file that cannot be written
// only its own.
std::vector<Result<Size>> WriteWebJpegs(const QByteArray& photo, const std::vector<WebJpegOutput>& outputs);

// A photograph and the store images to make from it.
struct WebJpegJob {
    QByteArray photo;
    std::vector<WebJpegOutput> outputs;
};

// Runs WriteWebJpegs for every job on a few threads at once (one per core,
// at most four): the answers come back in the order of the jobs.
std::vector<std::vector<Result<Size>>> WriteWebJpegBatch(const std::vector<WebJpegJob>& jobs);

// --- Importing pictures into items -------------------------------------------

// The longest side an imported picture keeps whatever its file holds: a
// 20000 x 20000 file is reduced while it is read, so memory stays bounded.
inline constexpr int kMaxImportSide = 6000;

// The size that fits inside box with the proportions kept: a picture that
// fits keeps its size; a larger one is scaled by the ratio of the side that
// exceeds the box by more, the other side rounded and at least 1 pixel.
Size FitInsideBox(Size image, Size box);

// Reads the first frame or page of an image file (JPEG, PNG, GIF, BMP, PCX,
// TIFF, ...) turned upright by its EXIF orientation. target, when given, is
// asked for the size wanted from the upright size; the result never exceeds
// kMaxImportSide on either side. The picture is reduced while it is decoded
// where the format allows. Missing, damaged, cut-short and unknown files give
// an Error and nothing else.
Result<Bitmap> LoadForImport(const QString& path, const std::function<Size(Size upright)>& target = {});

} // namespace storemill::imaging

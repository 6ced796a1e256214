/*
 * Lists SANE devices and scans one picture from one of them into a Bitmap. Each public call builds
 * its own SaneSession. ScanImage then opens the device with OpenDevice, starts each frame, and
 * reads it block by block up to its end. Each frame becomes 8-bit samples in EightBitSamples, and
 * the grey, packed RGB or per-colour planes are assembled into one interleaved buffer for
 * FromPixels. Because the device object is declared after the session, it is destroyed first, so
 * sane_close always runs before sane_exit. SANE statuses become imaging codes through CodeOf.
 */
#include "Scanner.h"

#include "ImagingErrors.h"

#include <sane/sane.h>

#include <algorithm>
#include <array>

namespace storemill::imaging {

namespace {

// Folds SANE statuses into imaging codes. Success gives 0. Faults on the device's side, such as a
// jam, no documents or an open cover, all give the scanner-reported error. Any status not listed
// here gives the general scanner failure.
int CodeOf(SANE_Status status) {
    switch (status) {
    case SANE_STATUS_GOOD:
        return 0;
    case SANE_STATUS_CANCELLED:
        return kScanCancelled;
    case SANE_STATUS_NO_MEM:
        return kScannerOutOfMemory;
    case SANE_STATUS_DEVICE_BUSY:
        return kScannerBusy;
    case SANE_STATUS_INVAL:
        return kScannerValueOutOfRange;
    case SANE_STATUS_IO_ERROR:
    case SANE_STATUS_JAMMED:
    case SANE_STATUS_NO_DOCS:
    case SANE_STATUS_COVER_OPEN:
    case SANE_STATUS_ACCESS_DENIED:
        return kScannerReportedError;
    default:
        return kScannerFailure;
    }
}

// SANE is started for each command and stopped after it, so that devices
// plugged in meanwhile are found and nothing stays open between scans.
class SaneSession {
public:
    // Records the result of sane_init. Only a successful start is paired with sane_exit in the
    // destructor.
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    ~SaneSession() {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    // Copying is forbidden, so sane_exit runs at most once for each session.
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool Started() const { return m_status == SANE_STATUS_GOOD; }

private:
    SANE_Status m_status;
};

class OpenDevice {
public:
    // If sane_open fails, m_handle stays null and the destructor closes nothing.
    explicit OpenDevice(const QByteArray& name) { m_status = sane_open(name.constData(), &m_handle); }
    ~OpenDevice() {
        if (m_status == SANE_STATUS_GOOD)
            sane_close(m_handle);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    SANE_Status Status() const { return m_status; }
    SANE_Handle Handle() const { return m_handle; }

private:
    SANE_Handle m_handle = nullptr;
    SANE_Status m_status;
};

// SANE may leave a device field null; it becomes a null QString here rather than being read.
QString Text(SANE_String_Const text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Sets code on success as well (0). The list belongs to SANE and stays valid only within the
// session, so the strings are copied out here. SANE_FALSE asks for network devices as well as
// local ones.
std::vector<ScanDevice> Devices(int& code) {
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    code = CodeOf(status);
    std::vector<ScanDevice> devices;
    if (status != SANE_STATUS_GOOD || !list)
        return devices;
    for (const SANE_Device** device = list; *device; ++device)
        devices.push_back(
            {Text((*device)->name), Text((*device)->vendor), Text((*device)->model), Text((*device)->type)});
    return devices;
}

// One frame's samples as 8 bits each: line art is expanded (a set bit is
// black), 16-bit samples keep their high byte.
QByteArray EightBitSamples(const QByteArray& data, const SANE_Parameters& p, int samplesPerPixel) {
    // 8-bit data is already in the target form and is returned untouched.
    if (p.depth == 8)
        return data;
    // Counts samples rather than pixels: an RGB line of 100 pixels has 300.
    const int width = p.pixels_per_line * samplesPerPixel;
    // Counts whole lines only, so a partial last line is dropped. A bytes_per_line of 0 gives no
    // lines and an empty result.
    const int lines = p.bytes_per_line > 0 ? static_cast<int>(data.size() / p.bytes_per_line) : 0;
    QByteArray out(qsizetype(width) * lines, '\0');
    for (int y = 0; y < lines; ++y) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(data.constData()) + qsizetype(y) * p.bytes_per_line;
        for (int x = 0; x < width; ++x) {
            unsigned char value = 0;
            // Line art packs 8 pixels per byte, most significant bit first. For x = 10, byte 1 is
            // tested with mask 0x20, and a set bit becomes 0 (black).
            if (p.depth == 1)
                value = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
            else if (p.depth == 16)
                value = row[x * 2 + (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 0)];
            out[qsizetype(y) * width + x] = static_cast<char>(value);
        }
    }
    return out;
}

} // namespace

ScanDeviceList ListScanDevices() {
    SaneSession sane;
    // If SANE cannot start, the scanner manager is reported as not found.
    if (!sane.Started())
        return {kScannerManagerNotFound, {}};
    ScanDeviceList result;
    result.devices = Devices(result.code);
    return result;
}

ScanOutcome ScanImage(const QString& deviceName, const std::function<bool()>& cancelRequested) {
    SaneSession sane;
    if (!sane.Started())
        return {kScannerManagerNotFound, {}};
    // An empty name means the first device SANE lists. A listing failure returns its own code, and
    // an empty list returns kNoScannerSource.
    QString name = deviceName;
    if (name.isEmpty()) {
        int code = 0;
        const std::vector<ScanDevice> devices = Devices(code);
        if (code != 0)
            return {code, {}};
        if (devices.empty())
            return {kNoScannerSource, {}};
        name = devices.front().name;
    }
    OpenDevice device(name.toUtf8());
    // SANE_STATUS_INVAL from sane_open means the name matches no device, so it is reported as no
    // source rather than as a bad value.
    if (device.Status() != SANE_STATUS_GOOD)
        return {device.Status() == SANE_STATUS_INVAL ? kNoScannerSource : CodeOf(device.Status()), {}};

    // A colour picture comes in one frame, or in one frame per colour.
    std::array<QByteArray, 3> planes;
    QByteArray grey, rgb;
    SANE_Parameters p{};
    // One 32 KiB buffer is reused for every read of every frame.
    std::array<unsigned char, 32768> block{};
    // One pass per frame; the loop ends at the frame flagged last_frame.
    for (;;) {
        SANE_Status status = sane_start(device.Handle());
        if (status == SANE_STATUS_GOOD)
            status = sane_get_parameters(device.Handle(), &p);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(device.Handle());
            return {CodeOf(status), {}};
        }
        // Only depths 1, 8 and 16 can be converted by EightBitSamples.
        if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
            sane_cancel(device.Handle());
            return {kScannerFailure, {}};
        }
        QByteArray frame;
        for (;;) {
            // The cancel check runs before every read, so a cancel request is noticed at most one
            // block late.
            if (cancelRequested && cancelRequested()) {
                sane_cancel(device.Handle());
                return {kScanCancelled, {}};
            }
            SANE_Int length = 0;
            status = sane_read(device.Handle(), block.data(), static_cast<SANE_Int>(block.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                sane_cancel(device.Handle());
                return {CodeOf(status), {}};
            }
            frame.append(reinterpret_cast<const char*>(block.data()), length);
        }
        // Whole lines only: a device that does not know its length beforehand
        // ends where its data ends.
        if (p.bytes_per_line > 0)
            frame.truncate(frame.size() - frame.size() % p.bytes_per_line);
        // A later frame of the same kind replaces the earlier one.
        switch (p.format) {
        case SANE_FRAME_GRAY:
            grey = EightBitSamples(frame, p, 1);
            break;
        case SANE_FRAME_RGB:
            rgb = EightBitSamples(frame, p, 3);
            break;
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE:
            // SANE numbers RED, GREEN and BLUE consecutively, so this subtraction puts them in
            // planes 0, 1 and 2.
            planes[p.format - SANE_FRAME_RED] = EightBitSamples(frame, p, 1);
            break;
        default:
            sane_cancel(device.Handle());
            return {kScannerFailure, {}};
        }
        if (p.last_frame)
            break;
    }
    // Ends the scan after its last frame and returns the device to idle before it is closed.
    sane_cancel(device.Handle());

    // The width comes from the parameters of the last frame.
    const int width = p.pixels_per_line;
    if (width <= 0)
        return {kScannerFailure, {}};
    QByteArray pixels;
    int bands = 1;
    // Packed RGB takes priority, then the planes, then grey.
    if (!rgb.isEmpty()) {
        pixels = rgb;
        bands = 3;
    } else if (!planes[0].isEmpty() || !planes[1].isEmpty() || !planes[2].isEmpty()) {
        // Interleaves the planes as R, G, B up to the shortest one. A missing plane makes count 0,
        // which then fails as height 0.
        const qsizetype count = std::min({planes[0].size(), planes[1].size(), planes[2].size()});
        pixels.resize(count * 3);
        for (qsizetype i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c)
                pixels[i * 3 + c] = planes[c][i];
        }
        bands = 3;
    } else {
        pixels = grey;
    }
    // Whole rows only. With width 100 and 3 bands, 30,150 bytes give height 100, and the 150 spare
    // bytes are cut off on the next step.
    const int height = static_cast<int>(pixels.size() / (qsizetype(width) * bands));
    if (height <= 0)
        return {kScannerFailure, {}};
    pixels.truncate(qsizetype(width) * height * bands);
    Result<Bitmap> bitmap = FromPixels(width, height, bands, pixels);
    if (!bitmap)
        return {kScannerFailure, {}};
    return {0, bitmap.Value()};
}

} // namespace storemill::imaging

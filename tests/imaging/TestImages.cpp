/*
 * Builds small image files in memory, byte by byte, for the import tests: a colour test pattern,
 * plus BMP, PCX, TIFF and animated GIF encodings. Each encoder except the GIF takes a width, a
 * height and a top-down RGB buffer of width*height*3 bytes, which it reads through At. Multi-byte
 * fields are written little-endian by Put16 and Put32. No image library is used, and each format
 * carries only the fields needed to be read back.
 */
#include "TestImages.h"

#include <cstdint>

namespace storemill::test {

namespace {

// Low byte first gives the little-endian order that BMP, PCX, GIF and the "II" TIFF expect; bits
// above 16 are dropped.
void Put16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutByte(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
}

// Channel 0 is red, 1 green and 2 blue; the row index is widened to qsizetype before multiplying,
// so the offset is computed in that wider type.
unsigned char At(const QByteArray& rgb, int width, int x, int y, int channel) {
    return static_cast<unsigned char>(rgb[(static_cast<qsizetype>(y) * width + x) * 3 + channel]);
}

} // namespace

QByteArray PatternPixels(int width, int height) {
    QByteArray rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // PutByte keeps only the low eight bits, so for example x = 9 gives 264, stored as 8.
            PutByte(rgb, x * 29 + 3);
            PutByte(rgb, y * 41 + 7);
            PutByte(rgb, (x + y) * 13 + 200); // wraps, so values near 255 appear too
        }
    }
    return rgb;
}

QByteArray BmpFile(int width, int height, const QByteArray& rgb) {
    // BMP rows are padded to a multiple of four bytes: width 12 gives 36 bytes, width 5 gives 15
    // rounded up to 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const unsigned imageBytes = static_cast<unsigned>(rowBytes * height);
    QByteArray out("BM");
    // 54 is the 14-byte file header plus the 40-byte info header, so pixel data starts straight
    // after them.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<unsigned>(width));
    Put32(out, static_cast<unsigned>(height)); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores each pixel as blue, green, red, so channel 2 is written first.
            for (int c = 2; c >= 0; --c)
                PutByte(out, At(rgb, width, x, y, c));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            PutByte(out, 0);
    }
    return out;
}

QByteArray PcxFile(int width, int height, const QByteArray& rgb) {
    // Each plane line is rounded up to an even byte count, and the extra byte for an odd width is
    // written as 0.
    const int bytesPerLine = (width + 1) / 2 * 2;
    QByteArray out;
    PutByte(out, 0x0A); // manufacturer
    PutByte(out, 5);    // version
    PutByte(out, 1);    // run-length encoding
    PutByte(out, 8);    // bits per pixel and plane
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(width - 1));
    Put16(out, static_cast<unsigned>(height - 1));
    Put16(out, 72);
    Put16(out, 72);
    out.append(48, '\0'); // EGA palette, unused
    PutByte(out, 0);
    PutByte(out, 3); // planes
    Put16(out, static_cast<unsigned>(bytesPerLine));
    Put16(out, 1);
    // Pads the header to its fixed 128 bytes.
    out.append(128 - out.size(), '\0');
    for (int y = 0; y < height; ++y) {
        // Each row is written as three full plane lines, in the order red, green, blue.
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < bytesPerLine; ++x) {
                const unsigned char v = x < width ? At(rgb, width, x, y, c) : 0;
                // In run-length PCX, a byte with its top two bits set is read as a run count, so
                // such a value must be written as a run of one followed by the value.
                if (v >= 0xC0)
                    PutByte(out, 0xC1); // a run of one, needed for values that look like counts
                PutByte(out, v);
            }
        }
    }
    return out;
}

QByteArray TiffFile(int width, int height, const QByteArray& rgb) {
    struct Entry {
        unsigned tag, type, count, value;
    };
    constexpr unsigned kShort = 3, kLong = 4;
    constexpr unsigned entries = 10;
    // The directory is 8 header bytes, a 2-byte count, 12 bytes per entry and a 4-byte next
    // offset, totalling 134. The bits-per-sample shorts go there, and the pixels start 6 bytes
    // later, at 140.
    constexpr unsigned ifdEnd = 8 + 2 + entries * 12 + 4;
    const unsigned bitsOffset = ifdEnd;
    const unsigned pixelsOffset = bitsOffset + 6;
    const Entry table[entries] = {
        {256, kShort, 1, static_cast<unsigned>(width)},
        {257, kShort, 1, static_cast<unsigned>(height)},
        {258, kShort, 3, bitsOffset},
        {259, kShort, 1, 1}, // no compression
        {262, kShort, 1, 2}, // RGB
        {273, kLong, 1, pixelsOffset},
        {277, kShort, 1, 3},
        {278, kShort, 1, static_cast<unsigned>(height)},
        {279, kLong, 1, static_cast<unsigned>(rgb.size())},
        {284, kShort, 1, 1}, // interleaved
    };
    QByteArray out("II");
    Put16(out, 42);
    Put32(out, 8);
    Put16(out, entries);
    for (const Entry& e : table) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        // A single SHORT fills the first half of the 4-byte value field; BitsPerSample has three
        // values, so its field holds an offset instead.
        if (e.type == kShort && e.count == 1) {
            Put16(out, e.value);
            Put16(out, 0);
        } else {
            Put32(out, e.value);
        }
    }
    Put32(out, 0);
    // Three bits-per-sample values of 8, stored at bitsOffset.
    Put16(out, 8);
    Put16(out, 8);
    Put16(out, 8);
    out.append(rgb);
    return out;
}

QByteArray AnimatedGif(int width, int height, const std::vector<unsigned>& frameColours) {
    // A palette of 128 entries and a minimum code size of 7 make every LZW code
    // exactly one byte; a clear code every 100 pixels keeps the code table from
    // growing to 9-bit codes, so no compressor is needed.
    constexpr unsigned kClear = 128, kEnd = 129;
    QByteArray out("GIF89a");
    Put16(out, static_cast<unsigned>(width));
    Put16(out, static_cast<unsigned>(height));
    PutByte(out, 0xF6); // global colour table of 2^(6+1) = 128 entries
    PutByte(out, 0);
    PutByte(out, 0);
    for (unsigned i = 0; i < 128; ++i) {
        // Frame n paints every pixel with palette index n, so entry n holds that frame's colour;
        // the remaining entries are black.
        const unsigned colour = i < frameColours.size() ? frameColours[i] : 0;
        PutByte(out, colour >> 16);
        PutByte(out, colour >> 8);
        PutByte(out, colour);
    }
    // Loop forever (the application extension that makes it an animation).
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (unsigned frame = 0; frame < frameColours.size(); ++frame) {
        out.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 0.1 s delay, no transparency
        PutByte(out, 0x2C);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<unsigned>(width));
        Put16(out, static_cast<unsigned>(height));
        PutByte(out, 0);
        // Minimum code size 7 makes 128 the clear code and 129 the end code.
        PutByte(out, 7);
        QByteArray codes;
        for (int i = 0; i < width * height; ++i) {
            if (i % 100 == 0)
                PutByte(codes, kClear);
            PutByte(codes, frame);
        }
        PutByte(codes, kEnd);
        // Image data goes out in sub-blocks of at most 255 bytes, each preceded by its length; the
        // zero byte written afterwards ends the frame.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            PutByte(out, static_cast<unsigned>(block.size()));
            out.append(block);
        }
        PutByte(out, 0);
    }
    // 0x3B is the GIF trailer that ends the file.
    PutByte(out, 0x3B);
    return out;
}

} // namespace storemill::test

#pragma once

#include <QByteArray>

#include <vector>

// Small image files written byte by byte, so that the decoders are tested on
// files no part of the program wrote.
namespace storemill::test {

// width x height RGB pixels, row after row: a colour that differs per pixel.
QByteArray PatternPixels(int width, int height);

// Uncompressed 24-bit Windows bitmap.
QByteArray BmpFile(int width, int height, const QByteArray& rgb);
// 24-bit PCX (three planes, run-length encoded).
QByteArray PcxFile(int width, int height, const QByteArray& rgb);
// Uncompressed baseline RGB TIFF.
QByteArray TiffFile(int width, int height, const QByteArray& rgb);
// An animated GIF: one frame per palette colour (0xRRGGBB), each frame filled
// with its colour.
QByteArray AnimatedGif(int width, int height, const std::vector<unsigned>& frameColours);

} // namespace storemill::test

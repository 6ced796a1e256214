#pragma once

#include <QByteArray>
#include <QString>

namespace storemill::generate {

// The key under which catalog names (categories, sub categories, options)
// match as the catalog compares text: the letters A to Z without regard to
// case, everything else byte by byte (UTF-8).
inline QByteArray NoCaseKey(const QString& text) {
    QByteArray key = text.toUtf8();
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

} // namespace storemill::generate

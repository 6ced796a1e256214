#pragma once

#include <QString>

// Path helpers. Remote server paths keep their stored Windows form (backslash
// separators); local files use the platform's separator. The splitting helpers
// therefore take the form of the path they are given.
namespace storemill::shell {

enum class PathForm {
    Local,  // the platform's separator ('/' here)
    Server, // the stored remote form, backslash separated
};

QChar SeparatorOf(PathForm form);

// Empty when the trimmed text is empty; the trimmed text plus "\" when it does
// not end in one; otherwise the text unchanged, blanks included.
QString AddBackslash(const QString& text);
// The same with "/" (web addresses).
QString AddSlash(const QString& text);
// The same with the local separator (local directories).
QString AddPathSeparator(const QString& text);

// A remote directory as the catalog stores it: trimmed, "/" turned into "\",
// with a trailing "\"; empty stays empty ("/home/shop" gives "\home\shop\").
QString ServerPathForm(const QString& path);
// A web address as the catalog stores it: trimmed, "\" turned into "/", with
// a trailing "/"; empty stays empty.
QString WebAddressForm(const QString& address);

// The trimmed path up to its last separator found at the second position or
// later; empty when there is none.
QString GetDirectoryPart(const QString& path, PathForm form = PathForm::Local);
// With any "\" or "/" in the path: the part after its last separator at the
// second position or later (without such a separator, the path minus its first
// character); otherwise the trimmed path.
QString GetFilePart(const QString& path, PathForm form = PathForm::Local);
// The trimmed path after its last "."; empty when there is none.
QString GetExtension(const QString& path);

// True when the local file exists (or, for a path ending in a separator, the
// directory). With create set, missing directories on the way are created from
// the outside in. Never throws; any failure answers false.
bool FileExists(bool create, const QString& path);

// True when the text holds neither "\" nor "/" (true for empty text).
bool HasNoPathSeparator(const QString& text);

} // namespace storemill::shell

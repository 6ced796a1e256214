// Which files may serve as the store front page: never one the run itself
// writes, moves or removes in the store directory, and never a directory.

#include "GenerationRun.h"

#include "shell/Paths.h"

#include <QFileInfo>

namespace storemill::generate {

namespace {

// The name without its extension starts with prefix and a digit: the name of
// a category or sub category page, which the stale page cleanup also claims.
bool CounterPageName(const QString& baseName, QStringView prefix) {
    return baseName.size() > prefix.size() && baseName.startsWith(prefix, Qt::CaseInsensitive) &&
           baseName[prefix.size()].isDigit();
}

bool GeneratedName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);
    if (CounterPageName(baseName, u"cat") || CounterPageName(baseName, u"subcat"))
        return true;
    // A preview's pages end in "~" and its clean-up removes every such page.
    if (baseName.endsWith(u'~') || fileName.compare(u"~pindex.tmp", Qt::CaseInsensitive) == 0)
        return true;
    for (const char* page : {"orderform", "initialorderform", "searchresults", "ordercomplete"}) {
        if (baseName.compare(QLatin1String(page), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char* folder : {"items", "images", "admin", "carts", "cgi-bin"}) {
        if (fileName.compare(QLatin1String(folder), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<shell::Failure> StoreFrontPageProblem(const QString& htmlFile) {
    const QString path = htmlFile.trimmed();
    const QString fileName = shell::GetFilePart(path);
    // Without a directory there is no store directory to speak of: the run
    // reports that when it goes to create it.
    if (path.isEmpty() || shell::GetDirectoryPart(path).isEmpty())
        return std::nullopt;
    if (fileName.isEmpty() || QFileInfo(path).isDir())
        return shell::Failure{QStringLiteral("The initial catalog page ") + path +
                                  QStringLiteral(" is a directory, please select a file name for the initial "
                                                 "catalog page in the catalog preferences."),
                              QStringLiteral("Invalid Name"), shell::Icon::Warning};
    if (GeneratedName(fileName))
        return shell::Failure{
            QStringLiteral("Due to the naming convention of catalog pages, the initial catalog "
                           "page may not be named ") +
                fileName +
                QStringLiteral(", the name of a page or folder the catalog generates. Please "
                               "select another name for the initial catalog page in the catalog "
                               "preferences."),
            QStringLiteral("Invalid Name"), shell::Icon::Warning};
    return std::nullopt;
}

} // namespace storemill::generate

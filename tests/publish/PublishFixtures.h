#pragma once

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

// A small generated store on disk and a catalog that publishes it, shared by
// the publish tests.
namespace storemill::test {

// The store directory: pages, images/, items/, cgi-bin/ with the order
// scripts, and carts/ and admin/ holding files that must never be sent.
class StoreTree {
public:
    explicit StoreTree(const QString& directory) : m_dir(directory) {
        QDir().mkpath(m_dir);
        for (const char* page :
             {"index.htm", "cat1.htm", "subcat1.htm", "orderform.htm", "initialorderform.htm"})
            Write(QString::fromUtf8(page), QByteArray("<HTML>") + page + "</HTML>\r\n");
        for (int item : {1, 2}) {
            const QByteArray n = QByteArray::number(item);
            Write(QStringLiteral("items/item") + n + QStringLiteral(".htm"),
                  "<HTML>item " + n + "</HTML>\r\n");
            Write(QStringLiteral("images/item") + n + QStringLiteral(".jpg"), QByteArray(300 + item, 'j'));
            Write(QStringLiteral("images/sm-item") + n + QStringLiteral(".jpg"), QByteArray(100 + item, 's'));
        }
        Write(QStringLiteral("images/stmill.gif"), "GIF89a");
        Write(QStringLiteral("cgi-bin/stmill.cgi"), "#!/usr/bin/perl\nprint 1;\n");
        Write(QStringLiteral("cgi-bin/stmill.setup"), "our $x = 1;\n");
        Write(QStringLiteral("cgi-bin/stmill_cgilib.pl"), "1;\n");
        Write(QStringLiteral("cgi-bin/stmill_items.txt"), "1\tWidget\n");
        Write(QStringLiteral("carts/0123456789abcdef0123456789abcdef.cart"), "stmill-cart\t1\n");
        Write(QStringLiteral("admin/order-1.txt"), "an order\n");
    }

    QString Dir() const { return m_dir + u'/'; }
    QString Path(const QString& relative) const { return m_dir + u'/' + relative; }
    void Write(const QString& relative, const QByteArray& bytes) const {
        const QString path = Path(relative);
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        WriteFileText(path, bytes);
    }
    void Remove(const QString& relative) const { QFile::remove(Path(relative)); }
    // Sets a file's modification time (same size, newer content).
    void Touch(const QString& relative, const QDateTime& when) const {
        QFile file(Path(relative));
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    // Every file below the store directory, relative and sorted.
    QStringList Files(const QString& sub = QString()) const {
        return ListFiles(sub.isEmpty() ? m_dir : Path(sub));
    }

    static QStringList ListFiles(const QString& root) {
        QStringList found;
        const QDir base(root);
        std::vector<QString> pending{root};
        while (!pending.empty()) {
            const QString dir = pending.back();
            pending.pop_back();
            for (const QFileInfo& entry :
                 QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (entry.isDir())
                    pending.push_back(entry.filePath());
                else
                    found << base.relativeFilePath(entry.filePath());
            }
        }
        found.sort();
        return found;
    }

private:
    QString m_dir;
};

// Preference values a publishing catalog holds.
using PreferenceValues = std::vector<std::pair<QString, QVariant>>;

// Preferences for publishing `store` to `serverAddress` below \shop\, with
// ordering on, the scripts in \shop\cgi-bin\ and a UNIX server.
inline PreferenceValues PublishingPreferences(const StoreTree& store, const QString& serverAddress,
                                              const QString& user, const QString& password) {
    return {
        {QStringLiteral("Preferences Set"), true},
        {QStringLiteral("Store Name"), QStringLiteral("Corner Shop")},
        {QStringLiteral("HTML File"), store.Path(QStringLiteral("index.htm"))},
        {QStringLiteral("Order Enabled"), true},
        {QStringLiteral("Server Type"), QStringLiteral("UNIX")},
        {QStringLiteral("Server Script Name"), QStringLiteral("stmill.cgi")},
        {QStringLiteral("Server Path To HTML"), QStringLiteral("\\")},
        {QStringLiteral("Server Path To Catalog CGI"), QStringLiteral("\\shop\\cgi-bin\\")},
        {QStringLiteral("Publish Remote Server"), serverAddress},
        {QStringLiteral("Publish Login Name"), user},
        {QStringLiteral("Publish Password"), password},
        {QStringLiteral("Publish Path To Catalog HTML"), QStringLiteral("\\shop\\")},
        {QStringLiteral("Publish Update Changed"), true},
        {QStringLiteral("Publish Delete Unreferenced"), true},
        {QStringLiteral("Publish Tolerance"), 5},
    };
}

// The message parts of the log file's lines (without date and time).
inline QStringList LogMessages(const QString& logFile) {
    QStringList messages;
    for (const QString& line : ReadFileText(logFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QStringLiteral(" - "));
        messages << (at < 0 ? line : line.mid(at + 3));
    }
    return messages;
}

} // namespace storemill::test

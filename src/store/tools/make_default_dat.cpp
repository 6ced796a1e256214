// Writes default.dat, the empty catalog every new catalog is copied from,
// from the schema the program itself defines.
#include "store/Database.h"
#include "store/Schema.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_default_dat OUTPUT\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Written beside the target and renamed into place, so that an
    // interrupted build never leaves half a default.dat behind.
    const QString scratch = output + QStringLiteral(".new");
    QFile::remove(scratch);
    try {
        storemill::store::WriteEmptyCatalog(scratch);
    } catch (const storemill::store::DatabaseError& error) {
        std::fprintf(stderr, "make_default_dat: %s\n", error.what());
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(scratch, output)) {
        std::fprintf(stderr, "make_default_dat: cannot write %s\n", argv[1]);
        QFile::remove(scratch);
        return 1;
    }
    return 0;
}

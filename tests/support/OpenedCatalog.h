#pragma once

#include "store/CatalogDocument.h"

#include <gtest/gtest.h>

#include <memory>

namespace storemill::test {

// A catalog opened as the program opens it, for the length of a test.
class OpenedCatalog {
public:
    ~OpenedCatalog() { Close(); }

    // Opens the file; a refusal fails the test and leaves nothing open.
    bool Open(const QString& path) {
        Close();
        shell::Result<std::unique_ptr<store::CatalogDocument>> opened = store::CatalogDocument::Open(path);
        EXPECT_TRUE(opened.Ok()) << (opened.Ok() ? std::string() : opened.ErrorText().toStdString());
        if (!opened)
            return false;
        m_document = std::move(opened).Value();
        return true;
    }
    void Close() { m_document.reset(); }
    store::CatalogDocument& Document() { return *m_document; }

private:
    std::unique_ptr<store::CatalogDocument> m_document;
};

} // namespace storemill::test

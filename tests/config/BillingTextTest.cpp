/*
 * Checks ShiftText, the reversible byte shift applied to billing text. It is compared against a
 * vector file shared with the order scripts, for both byte and string input. The tests also check
 * that unscrambling undoes scrambling at lengths 0 to 40, and that text with a character above
 * code 255 is refused.
 */
#include "config/BillingText.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using storemill::config::ShiftText;

namespace {

struct Vector {
    int line = 0;
    bool scramble = true;
    QByteArray input;
    // Unset when the vector file says "error" for this input.
    std::optional<QByteArray> expected; // nothing: the shift leaves 0..255
};

// The vectors the order scripts' own tests read as well.
std::vector<Vector> ReadVectors() {
    QFile file(QStringLiteral(STOREMILL_SOURCE_DIR "/tests/data/shifttext_vectors.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::vector<Vector> vectors;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QByteArray line = file.readLine();
        // trimmed() would also remove the tab separators of an empty field, so only CR and LF are
        // stripped.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1); // only the line end: the empty text's fields are empty
        // Blank lines and comment lines are still counted, so the reported line numbers match the
        // file.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Each line has three tab-separated fields: the direction, the input in hex, and the
        // expected output in hex or "error".
        const QList<QByteArray> fields = line.split('\t');
        EXPECT_EQ(fields.size(), 3) << "line " << lineNumber;
        if (fields.size() != 3)
            continue;
        Vector v;
        v.line = lineNumber;
        v.scramble = fields[0] == "scramble";
        EXPECT_TRUE(v.scramble || fields[0] == "unscramble") << "line " << lineNumber;
        v.input = QByteArray::fromHex(fields[1]);
        if (fields[2] != "error")
            v.expected = QByteArray::fromHex(fields[2]);
        vectors.push_back(v);
    }
    return vectors;
}

TEST(ShiftTextTest, AgreesWithTheSharedVectors) {
    const std::vector<Vector> vectors = ReadVectors();
    // At least 10 vectors are required, so a file that reads as empty cannot pass.
    ASSERT_GE(vectors.size(), 10u);
    for (const Vector& v : vectors) {
        SCOPED_TRACE("line " + std::to_string(v.line));
        const std::optional<QByteArray> bytes = ShiftText(v.scramble, v.input);
        ASSERT_EQ(bytes.has_value(), v.expected.has_value());
        if (bytes) {
            EXPECT_EQ(bytes->toHex(), v.expected->toHex());
        }
        // Characters standing for the codes give the same answer.
        const std::optional<QString> text = ShiftText(v.scramble, QString::fromLatin1(v.input));
        ASSERT_EQ(text.has_value(), v.expected.has_value());
        if (text) {
            EXPECT_EQ(text->toLatin1().toHex(), v.expected->toHex());
        }
    }
}

TEST(ShiftTextTest, UnscramblingUndoesScramblingAtEveryLength) {
    QString text;
    for (int length = 0; length <= 40; ++length) {
        const std::optional<QString> scrambled = ShiftText(true, text);
        ASSERT_TRUE(scrambled) << length;
        EXPECT_EQ(scrambled->size(), text.size());
        if (length > 0) {
            EXPECT_NE(*scrambled, text);
        }
        const std::optional<QString> back = ShiftText(false, *scrambled);
        ASSERT_TRUE(back) << length;
        EXPECT_EQ(*back, text);
        // The code is 32 + (length*7) % 95, which stays between 32 and 126; for example, at length
        // 3 the character appended has code 53.
        text += QChar(u' ' + (length * 7) % 95); // printable characters
    }
}

TEST(ShiftTextTest, TextThatIsNotEightBitCodesIsRefused) {
    // ß fits in 8 bits but the euro sign does not, so the whole text is refused; U+0100 is the
    // first code above 255.
    EXPECT_FALSE(ShiftText(false, QStringLiteral("Stra\u00dfe \u20ac5")).has_value());
    EXPECT_FALSE(ShiftText(true, QStringLiteral("\u0100")).has_value());
}

} // namespace

/*
 * Tests the INI reader and writer and the user settings built on them. ReadProfileValue and
 * WriteProfileValue take a file, a section, a key and a value or default. Sections and keys match
 * without regard to case. The settings tests call GetSaveSettings with "Get" and "Save" against
 * SettingsFilePath() in a test::TempHome, filling the global Settings() record from the file or
 * writing it back.
 */
#include "support/TestSupport.h"

#include "shell/Profile.h"
#include "shell/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::shell;
using storemill::test::ReadFileText;
using storemill::test::WriteFileText;

namespace {

TEST(Profile, ReadsWithWindowsProfileRules) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("t.ini"));
    // The sample has a comment line, blanks around a key and its value, a quoted value and a
    // section name padded inside its brackets.
    WriteFileText(path, "; comment\r\n"
                        "[Color]\r\n"
                        "  Background =  FFFFFF  \r\n"
                        "quoted=\"  two  blanks  \"\r\n"
                        "\r\n"
                        "[ Graphics ]\r\n"
                        "addcart=mycart.gif\r\n");
    // Section and key match whatever their case, and blanks around the value are trimmed.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("color"), QStringLiteral("BACKGROUND"), QStringLiteral("x")),
              QStringLiteral("FFFFFF"));
    // Surrounding double quotes are removed; the blanks inside them are kept.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("Color"), QStringLiteral("quoted"), QString()),
              QStringLiteral("  two  blanks  "));
    // "[ Graphics ]" is found as "graphics": the blanks inside the brackets do not count.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("graphics"), QStringLiteral("AddCart"), QString()),
              QStringLiteral("mycart.gif"));
    // A missing key or a missing file both give the default back.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("Color"), QStringLiteral("text"), QStringLiteral("000000")),
              QStringLiteral("000000"));
    EXPECT_EQ(ReadProfileValue(tmp.filePath(QStringLiteral("missing.ini")), QStringLiteral("Color"),
                               QStringLiteral("text"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(Profile, WritingKeepsTheRestOfTheFile) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("t.ini"));
    WriteFileText(path, "; keep me\r\n[Other]\r\nx=1\r\n\r\n[General Info]\r\nCustom=mine\r\nOrderBy=3\r\n");
    // An existing key is rewritten in place under the spelling passed in, so "OrderBy=3" becomes
    // "orderby=2". A new key goes at the end of its section, before the blank line. A new section
    // is added at the end of the file after a blank line. Every other line is kept.
    EXPECT_TRUE(WriteProfileValue(path, QStringLiteral("general info"), QStringLiteral("orderby"),
                                  QStringLiteral("2")));
    EXPECT_TRUE(WriteProfileValue(path, QStringLiteral("General Info"), QStringLiteral("NewKey"),
                                  QStringLiteral("v")));
    EXPECT_TRUE(WriteProfileValue(path, QStringLiteral("Fresh"), QStringLiteral("k"), QStringLiteral("w")));
    EXPECT_EQ(ReadFileText(path), QStringLiteral("; keep me\r\n[Other]\r\nx=1\r\n\r\n[General Info]\r\n"
                                                 "Custom=mine\r\norderby=2\r\nNewKey=v\r\n\r\n[Fresh]\r\nk=w\r\n"));
}

TEST(Profile, LongValuesAndDoubleBlanksSurvive) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("t.ini"));
    const QString long255 = QString(255, u'x');
    const QString blanks = QStringLiteral("C:\\My  Shop\\a  b.smc");
    WriteProfileValue(path, QStringLiteral("S"), QStringLiteral("long"), long255);
    // 257 characters are written. The read below shows only the first 255 come back.
    WriteProfileValue(path, QStringLiteral("S"), QStringLiteral("longer"), long255 + QStringLiteral("yz"));
    WriteProfileValue(path, QStringLiteral("S"), QStringLiteral("blanks"), blanks);
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("S"), QStringLiteral("long"), QString()), long255);
    // At most 255 characters are read back.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("S"), QStringLiteral("longer"), QString()), long255);
    // Two blanks in a row inside a value come back unchanged.
    EXPECT_EQ(ReadProfileValue(path, QStringLiteral("S"), QStringLiteral("blanks"), QString()), blanks);
}

TEST(Settings, DefaultsWithoutAFileAndRoundTrip) {
    test::TempHome home;
    // With no settings file, "Get" succeeds and fills in the defaults checked below.
    ASSERT_TRUE(GetSaveSettings(QStringLiteral("Get")));
    const UserSettings& s = Settings();
    EXPECT_EQ(s.loggingLevel, QStringLiteral("Verbose"));
    EXPECT_TRUE(s.autoPruneLog);
    EXPECT_EQ(s.autoPruneLogDays, 7);
    EXPECT_TRUE(s.showToolTips);
    EXPECT_EQ(s.paintSizeMode, 2);
    EXPECT_EQ(s.orderBy, 1);
    EXPECT_EQ(s.formTop, 0);
    EXPECT_EQ(s.formLeft, 0);
    EXPECT_TRUE(s.lastOpenFile.isEmpty());
    EXPECT_EQ(s.initialOrderFormTarget, QStringLiteral("_top"));
    EXPECT_TRUE(s.authorizeNet25Url.endsWith(QStringLiteral("/scripts/authnet25/WebLink.asp")));
    EXPECT_TRUE(s.quickCommerce30Url.endsWith(QStringLiteral("/gateway/transact.dll")));

    // Keep a foreign section and key; saving writes every key, in the file's order.
    WriteFileText(SettingsFilePath(), "[General Info]\nUnknown=kept\n[Elsewhere]\na=b\n");
    Settings().lastOpenFile = QStringLiteral("/tmp/My  Shop/a.smc");
    Settings().orderBy = 3;
    Settings().loggingLevel = QStringLiteral("Terse");
    ASSERT_TRUE(GetSaveSettings(QStringLiteral("Save")));
    const QString text = ReadFileText(SettingsFilePath());
    const char* order[] = {"OrderBy=3", "DontShowSplash=False", "ShowToolTips=True", "PaintSizeMode=2",
                           "LastTab=0", "LoggingLevel=Terse", "AutoPruneLog=True", "AutoPruneLogDays=7",
                           "LastOpenFile=/tmp/My  Shop/a.smc", "FormTop=0", "FormLeft=0", "PublishRemind=True",
                           "ShowStMillIcon=True", "AuthorizeNet25URL=", "AuthorizeNet30URL=",
                           "QuickCommerce25URL=", "QuickCommerce30URL=", "DisplayImageProperties=False",
                           "ImagePropertiesX=0", "ImagePropertiesY=0", "InitialOrderFormTarget=_top"};
    qsizetype last = -1;
    // Each key is found after the one before. A missing key gives -1 from indexOf and so also
    // fails the check.
    for (const char* key : order) {
        const qsizetype at = text.indexOf(QString::fromUtf8(key));
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Unknown=kept")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Elsewhere]\na=b")));

    // The record is reset to defaults first, so the values that follow can only have come from the
    // file just saved.
    Settings() = UserSettings{};
    GetSaveSettings(QStringLiteral("Get"));
    EXPECT_EQ(Settings().lastOpenFile, QStringLiteral("/tmp/My  Shop/a.smc"));
    EXPECT_EQ(Settings().orderBy, 3);
    EXPECT_EQ(Settings().loggingLevel, QStringLiteral("Terse"));
    // Any command other than "Get" or "Save" returns false.
    EXPECT_FALSE(GetSaveSettings(QStringLiteral("Load")));
}

TEST(Settings, NonNumbersReadAsZero) {
    test::TempHome home;
    // Text that is not a number reads as 0, a negative number keeps its sign, and "2.0" reads as
    // 2.
    WriteFileText(SettingsFilePath(), "[General Info]\nAutoPruneLogDays=seven\nFormTop=-120\nOrderBy=2.0\n");
    GetSaveSettings(QStringLiteral("Get"));
    EXPECT_EQ(Settings().autoPruneLogDays, 0);
    EXPECT_EQ(Settings().formTop, -120);
    EXPECT_EQ(Settings().orderBy, 2);
}

} // namespace

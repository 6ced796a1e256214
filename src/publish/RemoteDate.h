#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The dates of remote listings. Servers show their own wall clock: a UNIX
// listing as "Jan 31 10:42" (recent files) or "Jan 31  2024" (older ones), a
// DOS listing as "01-31-26  10:42AM". Month names are always English.
namespace storemill::publish {

// True when the text is a UNIX listing's 12-character date column: month
// abbreviation, blank, day ("31", " 5" or "05"), blank, then "hh:mm" or " h:mm"
// or " yyyy". The day must exist in that month (February 29 counts without a year).
bool IsUnixDateColumn(QStringView text);
// True when the text is a DOS listing's date, MM-DD-YY (8 characters).
bool IsDosDate(QStringView text);
// True when the text is a DOS listing's date and time, "MM-DD-YY  HH:MMAM" or
// "...PM" (17 characters).
bool IsDosDateTime(QStringView text);

// Reads a listing's date text (blanks around it ignored) as the server's
// wall-clock reading, carried as a UTC QDateTime so that no daylight-saving rule
// moves it. A UNIX date with a year is at midnight. A UNIX date without one is
// a recent file's: of the previous, current and next year around `now` it takes
// the one nearest to `now`, so that "Dec 20" seen in January is last December.
// Two-digit DOS years are taken within 80 years before and 20 after `now`;
// 12:05AM is 00:05 and 12:05PM is 12:05. Nothing for text that is none of these.
std::optional<QDateTime> ParseRemoteDate(const QString& text,
                                         const QDateTime& now = QDateTime::currentDateTime());

// The publish log's medium date: day, English month abbreviation, two-digit
// year ("31-Jan-26").
QString MediumDate(const QDate& date);
// The publish log's short time: 24-hour "HH:mm".
QString ShortTime(const QTime& time);

} // namespace storemill::publish

/*
 * Turns date-times into text in a locale's own short date and long time formats, and reads such
 * text back. Both directions start from the same two format strings, adjusted to four-digit years
 * and no time zone, then compiled into tokens and cached per thread by formatsFor. Reading tries
 * the locale-independent "yyyy-m-d" form first, then the compiled tokens, and last Qt's own
 * parser. Midnight is the shared convention for "no time": the writer leaves it out and the
 * readers supply it for a date alone, so a change to one side needs the same change on the other.
 */
#include "store/DateTimeText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdio>
#include <vector>

namespace norvessa {

namespace {

// A Qt date-time format cut into its pieces: field runs ("yy", "MMM", "t"),
// quoted literal texts, and single unquoted literal characters.
struct FormatPiece {
    enum Kind { Field, Quoted, Literal } kind;
    // For Quoted, the text without its outer quotes and with each doubled quote reduced to one;
    // joinFormat puts both back.
    QString text;
};

// The AM/PM letters "a" and "A" are not among these, so they come out of splitFormat as Literal
// pieces and compileFormat has to pick them up there.
bool isFieldLetter(QChar c) {
    switch (c.unicode()) {
        case 'd':
        case 'M':
        case 'y':
        case 'h':
        case 'H':
        case 'm':
        case 's':
        case 'z':
        case 't':
            return true;
        default:
            return false;
    }
}

// Cuts "dd/MM/yyyy" into Field "dd", Literal "/", Field "MM", Literal "/", Field "yyyy". Keeping
// quoted text apart from fields lets the callers change a field without touching a letter that
// only looks like one.
std::vector<FormatPiece> splitFormat(const QString& format) {
    std::vector<FormatPiece> pieces;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c == u'\'') {
            if (i + 1 < n && format[i + 1] == u'\'') {  // '' is a literal quote
                pieces.push_back({FormatPiece::Literal, QStringLiteral("'")});
                i += 2;
                continue;
            }
            QString text;
            ++i;
            // Inside quotes a doubled quote stands for one quote character and a single one ends
            // the text. Without a closing quote the rest of the format is taken as quoted.
            while (i < n) {
                if (format[i] == u'\'') {
                    if (i + 1 < n && format[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += format[i++];
            }
            pieces.push_back({FormatPiece::Quoted, text});
        } else if (isFieldLetter(c)) {
            // A field is a run of the same letter, and its length carries meaning ("M" is a
            // number, "MMMM" a name), so the run stays one piece.
            qsizetype j = i;
            while (j < n && format[j] == c) ++j;
            pieces.push_back({FormatPiece::Field, format.mid(i, j - i)});
            i = j;
        } else {
            pieces.push_back({FormatPiece::Literal, QString(c)});
            ++i;
        }
    }
    return pieces;
}

// Writes the pieces back as a format Qt understands. Quoted texts get their quotes again,
// otherwise their letters would be read as fields.
QString joinFormat(const std::vector<FormatPiece>& pieces) {
    QString out;
    for (const FormatPiece& p : pieces) {
        switch (p.kind) {
            case FormatPiece::Field:
                out += p.text;
                break;
            case FormatPiece::Quoted:
                out += u'\'';
                out += QString(p.text).replace(u'\'', QStringLiteral("''"));
                out += u'\'';
                break;
            case FormatPiece::Literal:
                out += p.text == QStringLiteral("'") ? QStringLiteral("''") : p.text;
                break;
        }
    }
    return out;
}

// An index past the end simply gives false, so callers may probe the neighbours of a piece without
// a bounds check. Literal pieces hold exactly one character, which is why testing text[0] is
// enough.
bool isLiteral(const std::vector<FormatPiece>& pieces, std::size_t i, auto predicate) {
    return i < pieces.size() && pieces[i].kind == FormatPiece::Literal && predicate(pieces[i].text[0]);
}

bool isBlank(QChar c) {
    // isSpace also accepts no-break spaces, which a comparison with u' ' would miss.
    return c.isSpace();
}

// Removes the zone field together with what only belongs to it: brackets around
// it ("(t)", "[t]") and the blank and comma that join it to the time (" t",
// ", t", "t ").
void dropZoneField(std::vector<FormatPiece>& pieces, std::size_t at) {
    // The pieces to erase are [begin, end), widened step by step. For "HH:mm:ss (t)" the field is
    // piece 7; the brackets widen the range to 6..8, the blank before them to 5..8, and "HH:mm:ss"
    // remains.
    std::size_t begin = at;
    std::size_t end = at + 1;
    auto opens = [](QChar c) { return c == u'(' || c == u'['; };
    auto closes = [](QChar c) { return c == u')' || c == u']'; };
    // Brackets go only as a pair; a bracket on one side alone may belong to other text and stays.
    if (begin > 0 && isLiteral(pieces, begin - 1, opens) && isLiteral(pieces, end, closes)) {
        --begin;
        ++end;
    }
    std::size_t before = begin;
    while (before > 0 && isLiteral(pieces, before - 1, [](QChar c) { return isBlank(c) || c == u','; }))
        --before;
    // Blanks after the field are taken only when nothing was removed before it, as in "t HH:mm".
    // With separators on both sides the later one stays and keeps the neighbours apart.
    if (before < begin) {
        begin = before;
    } else {
        while (isLiteral(pieces, end, isBlank)) ++end;
    }
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(begin),
                 pieces.begin() + static_cast<std::ptrdiff_t>(end));
}

void trimBlankEnds(std::vector<FormatPiece>& pieces) {
    while (!pieces.empty() && isLiteral(pieces, pieces.size() - 1, isBlank)) pieces.pop_back();
    // May reach pieces.size() when nothing is left; isLiteral then ends the loop and the erase is
    // empty.
    std::size_t lead = 0;
    while (isLiteral(pieces, lead, isBlank)) ++lead;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(lead));
}

// A compiled format: the inverse of QLocale::toString for the fields the
// locale formats use, so every text dateTimeText writes reads back, whatever the
// locale's digits, month names and AM/PM texts. Qt's own parser misses some of
// them (AM/PM texts it upper-cases itself, digits outside the BMP).
struct Token {
    enum Kind {
        Literal,
        Day,
        Month,
        Year,
        Hour24,
        Hour12,
        Minute,
        Second,
        MonthName,
        WeekdayName,
        AmPm
    } kind;
    // Used by the numeric kinds only: "d" accepts one or two digits, "dd" exactly two, a year
    // exactly four.
    int minDigits = 1;
    int maxDigits = 2;
    QString literal;
    // The order is the meaning: readTokens takes the index plus 1 as the month, and for AmPm index
    // 0 as am and 1 as pm.
    std::vector<QString> names;  // MonthName: 12, WeekdayName: 7, AmPm: am and pm
};

struct CompiledFormat {
    bool usable = false;  // false: a field this reader does not know; Qt's parser reads it
    std::vector<Token> tokens;
};

// Translates a format into tokens for readTokens. The first field it cannot handle makes it return
// an empty result with usable false, so a half-compiled format is never used for reading.
CompiledFormat compileFormat(const QString& format, const QLocale& locale) {
    CompiledFormat compiled;
    // Joins neighbouring literal texts into one token, so the reader compares them in a single
    // step.
    auto literal = [&](const QString& text) {
        if (!compiled.tokens.empty() && compiled.tokens.back().kind == Token::Literal)
            compiled.tokens.back().literal += text;
        else
            compiled.tokens.push_back({Token::Literal, 0, 0, text, {}});
    };
    const std::vector<FormatPiece> pieces = splitFormat(format);
    // As toString decides it: an unquoted "a" or "A" anywhere makes "h" count 1 to 12.
    bool twelveHour = false;
    // Needs a pass of its own before the main loop, because in "h:mm AP" the hour comes before the
    // letters that decide how it counts.
    for (const FormatPiece& p : pieces) {
        twelveHour = twelveHour || (p.kind == FormatPiece::Literal &&
                                    p.text.compare(QStringLiteral("a"), Qt::CaseInsensitive) == 0);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const FormatPiece& p = pieces[i];
        if (p.kind != FormatPiece::Field) {
            // A quoted piece can be empty, when a format ends in a lone quote, so the first
            // character is read only if there is one.
            const QChar c = p.text.isEmpty() ? QChar() : p.text[0];
            if (p.kind == FormatPiece::Literal && (c == u'a' || c == u'A')) {
                // "AP", "A", "ap", "a": the locale's texts as toString writes them
                QString spelled(c);
                if (i + 1 < pieces.size() && pieces[i + 1].kind == FormatPiece::Literal &&
                    pieces[i + 1].text.compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0) {
                    // Steps over the "p" as well, otherwise the main loop would add it as a
                    // literal.
                    spelled += pieces[++i].text;
                }
                Token t{Token::AmPm, 0, 0, {}, {}};
                // One hour from each half of the day makes the locale spell out its own texts, am
                // first and pm second.
                t.names = {locale.toString(QTime(1, 0), spelled), locale.toString(QTime(13, 0), spelled)};
                compiled.tokens.push_back(std::move(t));
            } else {
                literal(p.text);
            }
            continue;
        }
        const qsizetype count = p.text.size();
        // The Literal kind is only a placeholder: each case below sets the real kind or gives up
        // on the format.
        Token t{Token::Literal, count >= 2 ? 2 : 1, 2, {}, {}};
        switch (p.text[0].unicode()) {
            case 'd':
                if (count <= 2) {
                    t.kind = Token::Day;
                } else if (count <= 4) {
                    // The names are produced with the very field in the format, so "ddd" collects
                    // the short names and "dddd" the long ones, spelled as the writer spells them.
                    t.kind = Token::WeekdayName;
                    for (int wd = 0; wd < 7; ++wd)  // 2024-01-01 was a Monday
                        t.names.push_back(locale.toString(QDate(2024, 1, 1 + wd), p.text));
                } else {
                    return {};
                }
                break;
            case 'M':
                if (count <= 2) {
                    t.kind = Token::Month;
                } else if (count <= 4) {
                    t.kind = Token::MonthName;
                    for (int m = 1; m <= 12; ++m)
                        t.names.push_back(locale.toString(QDate(2024, m, 1), p.text));
                } else {
                    return {};
                }
                break;
            case 'y':
                // shortDateFormat4 widens shorter year fields to "yyyy" beforehand, so a two-digit
                // year never has to be given a century here.
                if (count != 4) return {};
                t.kind = Token::Year;
                t.minDigits = 4;
                t.maxDigits = 4;
                break;
            case 'h':
                if (count > 2) return {};
                // Without an AM/PM text in the format, toString writes "h" as 0 to 23, so it is
                // read the same way.
                t.kind = twelveHour ? Token::Hour12 : Token::Hour24;
                break;
            case 'H':
                if (count > 2) return {};
                t.kind = Token::Hour24;
                break;
            case 'm':
                if (count > 2) return {};
                t.kind = Token::Minute;
                break;
            case 's':
                if (count > 2) return {};
                t.kind = Token::Second;
                break;
            default:  // milliseconds, a zone field left in, ...
                return {};
        }
        compiled.tokens.push_back(std::move(t));
    }
    compiled.usable = true;
    return compiled;
}

// The locale's ten digits as its number formatting writes them.
struct Digits {
    bool ascii = true;
    // Strings rather than characters, because a digit outside the BMP takes two UTF-16 units.
    QString digit[10];
};

Digits digitsOf(const QLocale& locale) {
    Digits d;
    for (int i = 0; i < 10; ++i) d.digit[i] = locale.toString(i);
    // The flag stays true only if all ten digits are plain 0 to 9; readDigit then compares a
    // single code unit instead of trying ten strings.
    for (int i = 0; i < 10; ++i) d.ascii = d.ascii && d.digit[i] == QString(QChar(u'0' + i));
    return d;
}

// One locale's formats, compiled; kept for the last locale asked, since the
// search reads a date for every clip it tests.
struct LocaleFormats {
    QLocale locale;
    QString date;
    QString time;
    CompiledFormat dateTokens;
    CompiledFormat timeTokens;
    Digits digits;
};

// The reference points into this thread's cache and holds until the same thread asks for a
// different locale. Being thread-local, the cache needs no lock.
const LocaleFormats& formatsFor(const QLocale& locale) {
    thread_local std::optional<LocaleFormats> cached;
    if (!cached || !(cached->locale == locale)) {
        LocaleFormats f;
        f.locale = locale;
        f.date = shortDateFormat4(locale);
        f.time = longTimeFormatNoZone(locale);
        f.dateTokens = compileFormat(f.date, locale);
        f.timeTokens = compileFormat(f.time, locale);
        f.digits = digitsOf(locale);
        cached = std::move(f);
    }
    return *cached;
}

struct Fields {
    // -1 means the format had no such field. Minute and second start at 0 instead, so a time
    // format without seconds still gives a time.
    int year = -1, month = -1, day = -1;
    int hour24 = -1, hour12 = -1, minute = 0, second = 0;
    int pm = -1;
};

// Reads one digit in the locale's own writing and returns its value, or -1 at the end of the text
// or on anything else. pos moves only when a digit was read.
int readDigit(const QString& s, qsizetype& pos, const Digits& digits) {
    if (pos >= s.size()) return -1;
    if (digits.ascii) {
        const char16_t c = s[pos].unicode();
        if (c < u'0' || c > u'9') return -1;
        ++pos;
        return c - u'0';
    }
    for (int i = 0; i < 10; ++i) {
        const QString& d = digits.digit[i];
        if (QStringView(s).mid(pos).startsWith(d)) {
            pos += d.size();
            return i;
        }
    }
    return -1;
}

// The longest of the names that stands at pos; its index, or -1.
int readName(const QString& s, qsizetype& pos, const std::vector<QString>& names) {
    int best = -1;
    // Starting at 0 with a strict comparison means an empty name never matches. Taking the longest
    // matters when one name begins another: at "M10", "M1" matches first, then "M10" replaces it
    // and gives index 9, the tenth month.
    qsizetype bestSize = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString& n = names[i];
        if (n.size() > bestSize && QStringView(s).mid(pos).startsWith(n)) {
            best = static_cast<int>(i);
            bestSize = n.size();
        }
    }
    // bestSize is still 0 when nothing matched, so pos stays where it was.
    pos += bestSize;
    return best;
}

// Walks the tokens and the text side by side, moving pos and storing into f. On false, both are
// left as far as the reading came, so the caller must discard them. Ranges are not checked here
// but in dateOf and timeOf.
bool readTokens(const QString& s, qsizetype& pos, const CompiledFormat& format, const Digits& digits,
                Fields& f) {
    for (const Token& t : format.tokens) {
        switch (t.kind) {
            case Token::Literal:
                if (!QStringView(s).mid(pos).startsWith(t.literal)) return false;
                pos += t.literal.size();
                break;
            case Token::MonthName: {
                const int m = readName(s, pos, t.names);
                if (m < 0) return false;
                f.month = m + 1;
                break;
            }
            case Token::WeekdayName:
                // The weekday has to be one of the locale's names but is not compared with the
                // date.
                if (readName(s, pos, t.names) < 0) return false;
                break;
            case Token::AmPm: {
                const int which = readName(s, pos, t.names);
                if (which < 0) return false;
                f.pm = which;
                break;
            }
            default: {
                int value = 0, n = 0;
                // Takes as many digits as the field allows. With "d/M/yyyy" and "5/10/2009" the
                // day stops at the slash after one digit, the month takes both of its digits and
                // the year all four.
                while (n < t.maxDigits) {
                    qsizetype at = pos;
                    const int d = readDigit(s, at, digits);
                    if (d < 0) break;
                    pos = at;
                    value = value * 10 + d;
                    ++n;
                }
                if (n < t.minDigits) return false;
                switch (t.kind) {
                    case Token::Day:
                        f.day = value;
                        break;
                    case Token::Month:
                        f.month = value;
                        break;
                    case Token::Year:
                        f.year = value;
                        break;
                    case Token::Hour24:
                        f.hour24 = value;
                        break;
                    case Token::Hour12:
                        f.hour12 = value;
                        break;
                    case Token::Minute:
                        f.minute = value;
                        break;
                    case Token::Second:
                        f.second = value;
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return true;
}

// An absent field, or a day the month does not have such as 30 February, gives an invalid date,
// which readCompiled rejects.
QDate dateOf(const Fields& f) {
    if (f.year < 0 || f.month < 0 || f.day < 0) return {};
    return QDate(f.year, f.month, f.day);
}

QTime timeOf(const Fields& f) {
    int hour = f.hour24;
    if (f.hour12 >= 0) {
        if (f.hour12 < 1 || f.hour12 > 12 || f.pm < 0) return {};
        // The remainder turns 12 into 0 before the half of the day is added: 12 am becomes 0, 12
        // pm becomes 12 and 1 pm becomes 13.
        hour = f.hour12 % 12 + (f.pm == 1 ? 12 : 0);
    }
    if (hour < 0) return {};
    return QTime(hour, f.minute, f.second);  // invalid when out of range
}

// The compiled reader: date alone, or date, one blank, time.
std::optional<std::pair<QDate, QTime>> readCompiled(const QString& s, const LocaleFormats& lf) {
    if (!lf.dateTokens.usable) return std::nullopt;
    Fields f;
    qsizetype pos = 0;
    if (!readTokens(s, pos, lf.dateTokens, lf.digits, f)) return std::nullopt;
    const QDate date = dateOf(f);
    if (!date.isValid()) return std::nullopt;
    // Text that ends after the date means midnight, because dateTimeText leaves that time out.
    if (pos == s.size()) return std::pair{date, QTime(0, 0)};
    // s[pos] exists here: the reading never passes the end, and the line above dealt with pos at
    // the end.
    if (!lf.timeTokens.usable || s[pos] != u' ') return std::nullopt;
    ++pos;
    // The whole text must be used up; anything after the time makes the reading fail.
    if (!readTokens(s, pos, lf.timeTokens, lf.digits, f) || pos != s.size()) return std::nullopt;
    const QTime time = timeOf(f);
    if (!time.isValid()) return std::nullopt;
    return std::pair{date, time};
}

// Qt's parser, for formats the compiled reader does not know.
std::optional<std::pair<QDate, QTime>> readWithQt(const QString& s, const LocaleFormats& lf) {
    const QDate dateOnly = lf.locale.toDate(s, lf.date);
    if (dateOnly.isValid()) return std::pair{dateOnly, QTime(0, 0)};
    // The date itself may hold blanks ("1 Oct 2009"), so every blank is tried as
    // the joint; only one of them gives a date and a time.
    for (qsizetype at = s.indexOf(u' '); at >= 0; at = s.indexOf(u' ', at + 1)) {
        // For "1 Oct 2009 10:00:00" the left parts "1" and "1 Oct" are no complete dates; the
        // third blank leaves "1 Oct 2009" and "10:00:00".
        const QDate date = lf.locale.toDate(s.left(at), lf.date);
        if (!date.isValid()) continue;
        const QTime time = lf.locale.toTime(s.mid(at + 1), lf.time);
        if (time.isValid()) return std::pair{date, time};
    }
    return std::nullopt;
}

// One month or day group of the date inputs: one or two characters, digits or
// blanks, at least one digit.
bool readInputGroup(const std::string& text, std::size_t begin, std::size_t end, int& value) {
    // The first test also guards the subtraction, which is unsigned and would wrap if end were
    // below begin.
    if (end <= begin || end - begin > 2) return false;
    value = 0;
    bool digit = false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Blanks add nothing to the value, so " 1" and "1 " both give 1; a group of blanks
            // alone fails through digit.
            value = value * 10 + (c - '0');
            digit = true;
        } else if (c != ' ') {
            return false;
        }
    }
    return digit;
}

// "yyyy-m-d" as the date inputs and the "yyyy-mm-dd" rewrite hold it: a year of
// four digits, then month and day of one or two places each, where a place may
// be a blank ("2009-10- 1" is the first of October).
std::optional<QDate> readInputDate(const std::string& text) {
    // The shortest form is "2009-1-1" with 8 characters, the longest "2009-10-01" with 10. The
    // check also makes the fixed positions 0 to 4 below valid indexes.
    if (text.size() < 8 || text.size() > 10) return std::nullopt;
    int year = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        year = year * 10 + (text[i] - '0');
    }
    if (text[4] != '-') return std::nullopt;
    // The second dash separates month from day. If it follows the first directly, the month group
    // is empty and is refused.
    const std::size_t dash = text.find('-', 5);
    if (dash == std::string::npos) return std::nullopt;
    int month = 0, day = 0;
    if (!readInputGroup(text, 5, dash, month) || !readInputGroup(text, dash + 1, text.size(), day))
        return std::nullopt;
    // QDate does the calendar check, so month 13, 30 February and the year 0, which Qt does not
    // have, are refused.
    QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

DateTimeParts partsOf(const QDate& date, const QTime& time) {
    DateTimeParts p;
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.hour = time.hour();
    p.minute = time.minute();
    p.second = time.second();
    p.msec = time.msec();
    return p;
}

}  // namespace

QDate DateTimeParts::date() const {
    return QDate(year, month, day);
}
QTime DateTimeParts::time() const {
    return QTime(hour, minute, second, msec);
}

// Turns "M/d/yy" into "M/d/yyyy", so the century is written out and survives reading back. A "y"
// inside quoted text is no Field piece and stays.
QString shortDateFormat4(const QLocale& locale) {
    std::vector<FormatPiece> pieces = splitFormat(locale.dateFormat(QLocale::ShortFormat));
    for (FormatPiece& p : pieces) {
        if (p.kind == FormatPiece::Field && p.text[0] == u'y' && p.text.size() < 4)
            p.text = QStringLiteral("yyyy");
    }
    return joinFormat(pieces);
}

// Turns "h:mm:ss AP t" into "h:mm:ss AP". The date-time is converted to local time before it is
// written, and compileFormat has no token for a zone.
QString longTimeFormatNoZone(const QLocale& locale) {
    std::vector<FormatPiece> pieces = splitFormat(locale.timeFormat(QLocale::LongFormat));
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces[i].kind == FormatPiece::Field && pieces[i].text[0] == u't') {
            dropZoneField(pieces, i);
            i = 0;  // the pieces before it may have gone too
        } else {
            ++i;
        }
    }
    // The writer and the compiled reader put exactly one blank between date and time, so the
    // format must not bring blanks of its own at the ends.
    trimBlankEnds(pieces);
    return joinFormat(pieces);
}

// With the formats "M/d/yyyy" and "h:mm:ss AP", five past two in the afternoon of 1 October 2009
// gives "10/1/2009 2:05:00 PM", and midnight of that day just "10/1/2009". An invalid value gives
// an empty text.
std::string dateTimeText(const QDateTime& value, const QLocale& locale) {
    if (!value.isValid()) return {};
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const LocaleFormats& f = formatsFor(locale);
    QString text = locale.toString(local.date(), f.date);
    const QTime time = local.time();
    if (time != QTime(0, 0)) {
        text += u' ';
        text += locale.toString(time, f.time);
    }
    return text.toStdString();
}

std::string dateTimeText(const QDateTime& value) {
    return dateTimeText(value, QLocale::system());
}

std::optional<DateTimeParts> readDateTimeParts(const std::string& text, const QLocale& locale) {
    if (text.empty()) return std::nullopt;
    // Tried before the locale's formats, so this form means the same under every locale.
    if (auto date = readInputDate(text)) return partsOf(*date, QTime(0, 0));
    const LocaleFormats& lf = formatsFor(locale);
    const QString s = QString::fromStdString(text);
    auto read = readCompiled(s, lf);
    // Qt's parser gets its turn both when the format could not be compiled and when the text did
    // not fit the tokens.
    if (!read) read = readWithQt(s, lf);
    if (!read) return std::nullopt;
    return partsOf(read->first, read->second);
}

// Places the parts from readDateTimeParts in the local time zone. Midnight that was written out
// and midnight that was left out are the same here, and both take the start-of-day path.
std::optional<QDateTime> readDateTimeText(const std::string& text, const QLocale& locale) {
    const auto parts = readDateTimeParts(text, locale);
    if (!parts) return std::nullopt;
    const QDate date = parts->date();
    const QTime time = parts->time();
    // A date alone is the start of that day, also where the clocks jump over
    // midnight and the day starts at 01:00.
    QDateTime value = time == QTime(0, 0) ? date.startOfDay() : QDateTime(date, time);
    if (!value.isValid()) return std::nullopt;
    return value;
}

std::optional<QDateTime> readDateTimeText(const std::string& text) {
    return readDateTimeText(text, QLocale::system());
}

// Independent of the locale and padded with zeros, so 1 October 2009 gives "2009-10-01", a form
// readInputDate accepts. An invalid date gives "0000-00-00", which it refuses.
std::string isoDateText(const QDate& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buffer;
}

}  // namespace norvessa

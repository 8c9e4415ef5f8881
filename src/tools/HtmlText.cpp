#include "HtmlText.h"

#include "Cp1252.h"

#include <algorithm>
#include <array>

namespace HtmlText {

namespace {

struct Entity {
    const char* name;
    char16_t code;
};

// The Latin-1 letters and signs, U+00A0 to U+00FF in order.
constexpr std::array<const char*, 96> Latin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The others that quiz texts use: markup, typography, Windows-1252's extra
// letters, Greek and a few signs of mathematics.
constexpr Entity OtherEntities[] = {
    {"quot", 0x22},     {"amp", 0x26},      {"apos", 0x27},     {"lt", 0x3C},
    {"gt", 0x3E},       {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
    {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},   {"hellip", 0x2026},
    {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},  {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"oline", 0x203E},  {"euro", 0x20AC},   {"trade", 0x2122},
    {"larr", 0x2190},   {"uarr", 0x2191},   {"rarr", 0x2192},   {"darr", 0x2193},
    {"harr", 0x2194},   {"minus", 0x2212},  {"radic", 0x221A},  {"infin", 0x221E},
    {"asymp", 0x2248},  {"ne", 0x2260},     {"equiv", 0x2261},  {"le", 0x2264},
    {"ge", 0x2265},     {"sum", 0x2211},    {"prod", 0x220F},   {"Alpha", 0x391},
    {"Beta", 0x392},    {"Gamma", 0x393},   {"Delta", 0x394},   {"Epsilon", 0x395},
    {"Zeta", 0x396},    {"Eta", 0x397},     {"Theta", 0x398},   {"Iota", 0x399},
    {"Kappa", 0x39A},   {"Lambda", 0x39B},  {"Mu", 0x39C},      {"Nu", 0x39D},
    {"Xi", 0x39E},      {"Omicron", 0x39F}, {"Pi", 0x3A0},      {"Rho", 0x3A1},
    {"Sigma", 0x3A3},   {"Tau", 0x3A4},     {"Upsilon", 0x3A5}, {"Phi", 0x3A6},
    {"Chi", 0x3A7},     {"Psi", 0x3A8},     {"Omega", 0x3A9},   {"alpha", 0x3B1},
    {"beta", 0x3B2},    {"gamma", 0x3B3},   {"delta", 0x3B4},   {"epsilon", 0x3B5},
    {"zeta", 0x3B6},    {"eta", 0x3B7},     {"theta", 0x3B8},   {"iota", 0x3B9},
    {"kappa", 0x3BA},   {"lambda", 0x3BB},  {"mu", 0x3BC},      {"nu", 0x3BD},
    {"xi", 0x3BE},      {"omicron", 0x3BF}, {"pi", 0x3C0},      {"rho", 0x3C1},
    {"sigmaf", 0x3C2},  {"sigma", 0x3C3},   {"tau", 0x3C4},     {"upsilon", 0x3C5},
    {"phi", 0x3C6},     {"chi", 0x3C7},     {"psi", 0x3C8},     {"omega", 0x3C9}};

// Tags that end a line or a block where a browser shows them.
constexpr const char* BlockTags[] = {
    "address", "article", "aside",      "blockquote", "br",  "caption", "dd", "div", "dl",
    "dt",      "figure",  "figcaption", "footer",     "h1",  "h2",      "h3", "h4",  "h5",
    "h6",      "header",  "hr",         "li",         "nav", "ol",      "p",  "pre", "section",
    "table",   "tbody",   "td",         "tfoot",      "th",  "thead",   "tr", "ul"};

bool sameName(QStringView name, const char* known) {
    return name == QLatin1StringView(known);
}

// The character of a named entity, or 0 for a name HTML does not know here.
char16_t namedEntity(QStringView name) {
    for (std::size_t k = 0; k < Latin1Names.size(); ++k)
        if (sameName(name, Latin1Names[k]))
            return char16_t(0xA0 + k);
    for (const Entity& e : OtherEntities)
        if (sameName(name, e.name))
            return e.code;
    return 0;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The value of a digit in base 10 or 16, or -1.
int digitValue(QChar c, bool hex) {
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The spaces of the HTML source, which a browser shows as one space.
bool isSourceSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The text of a numeric reference's code: as a browser reads it, 128 to 159
// are the Windows-1252 characters and what no character can be is U+FFFD.
QString numericEntity(char32_t code) {
    if (code >= 0x80 && code <= 0x9F)
        return Cp1252::decode(QByteArray(1, char(code)));
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(QChar::ReplacementCharacter));
    return QString::fromUcs4(&code, 1);
}

// Decodes the entity at html[i] ('&'): its text and its length, or an empty
// text when it is none (the '&' is then text).
QString entity(QStringView html, qsizetype i, qsizetype& length) {
    const qsizetype n = html.size();
    qsizetype k = i + 1;
    if (k < n && html[k] == u'#') {
        ++k;
        const bool hex = k < n && (html[k] == u'x' || html[k] == u'X');
        if (hex)
            ++k;
        const qsizetype digits = k;
        char32_t code = 0;
        // Held at 0x110000 once past the last character: no overflow.
        for (int d; k < n && (d = digitValue(html[k], hex)) >= 0; ++k)
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(d), 0x110000);
        if (k == digits || k >= n || html[k] != u';')
            return {};
        length = k + 1 - i;
        return numericEntity(code);
    }
    const qsizetype name = k;
    while (k < n && k - name < 10 && (isAsciiLetter(html[k]) || isAsciiDigit(html[k])))
        ++k;
    if (k == name || k >= n || html[k] != u';')
        return {};
    const char16_t code = namedEntity(html.sliced(name, k - name));
    if (code == 0)
        return {};
    length = k + 1 - i;
    return QString(QChar(code));
}

// The end (one past '>') of the tag that starts at html[i] ('<'), quoted
// attribute values skipped; -1 when it does not close.
qsizetype tagEnd(QStringView html, qsizetype i) {
    QChar quote;
    for (qsizetype k = i + 1; k < html.size(); ++k) {
        const QChar c = html[k];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return k + 1;
        }
    }
    return -1;
}

// The lower-case name of the tag that starts at html[i], without its '/'.
QString tagName(QStringView html, qsizetype i) {
    qsizetype k = i + 1;
    if (k < html.size() && html[k] == u'/')
        ++k;
    const qsizetype start = k;
    while (k < html.size() && (isAsciiLetter(html[k]) || isAsciiDigit(html[k])))
        ++k;
    return html.sliced(start, k - start).toString().toLower();
}

bool isBlockTag(const QString& name) {
    return std::any_of(std::begin(BlockTags), std::end(BlockTags),
                       [&](const char* tag) { return sameName(name, tag); });
}

} // namespace

QString toPlainText(QStringView html) {
    QString out;
    out.reserve(html.size());
    bool space = false; // a space is due before the next character shown
    const auto show = [&](QStringView text) {
        if (space && !out.isEmpty())
            out += QLatin1Char(' ');
        space = false;
        out += text;
    };
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = html[i];
        if (isSourceSpace(c)) {
            space = true;
            ++i;
            continue;
        }
        if (c == u'&') {
            qsizetype length = 0;
            const QString decoded = entity(html, i, length);
            if (!decoded.isEmpty()) {
                show(decoded);
                i += length;
                continue;
            }
        }
        if (c == u'<' && i + 1 < n) {
            if (html.sliced(i).startsWith(u"<!--")) {
                const qsizetype close = html.indexOf(u"-->", i + 4);
                i = close < 0 ? n : close + 3;
                continue;
            }
            const QChar next = html[i + 1];
            if (isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?') {
                const qsizetype end = tagEnd(html, i);
                if (end > 0) {
                    const QString name = tagName(html, i);
                    if (isBlockTag(name))
                        space = true;
                    i = end;
                    // A browser shows nothing of a script or a style.
                    if (next != u'/' && (name == u"script" || name == u"style")) {
                        const qsizetype close =
                            html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                        i = close < 0 ? n : close;
                    }
                    continue;
                }
            }
        }
        show(html.sliced(i, 1));
        ++i;
    }
    return out;
}

} // namespace HtmlText

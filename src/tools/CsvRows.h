#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The rows of a CSV text, as RFC 4180 writes them and strictly read:
// - a field in quotes holds anything, its own quotes doubled, and ends at its
//   closing quote, which the delimiter, a line end or the end of the text
//   must follow;
// - a field without quotes holds no quote and ends at the delimiter or a line
//   end;
// - CR, LF and CR LF end a row; a line without a single byte is no row;
// - spaces and tabs belong to the field, wherever they stand.
// A text that breaks a rule stops the reading where it breaks it: the rows
// and fields before have been handed over, the row it breaks in has not
// ended.
namespace CsvRows {

struct Result {
    bool ok = true;
    qsizetype stoppedAt = -1; // offset of the byte that broke a rule
};

// Hands each field to onField(QByteArrayView), in the order of the text, and
// calls onRow() at the end of each row. The view of a field is valid until
// onField returns.
template <typename OnField, typename OnRow>
Result read(QByteArrayView text, char delimiter, OnField&& onField, OnRow&& onRow) {
    const char* const data = text.data();
    const qsizetype n = text.size();
    // What ends a field without quotes, or breaks it: one look-up a byte.
    bool stops[256] = {};
    stops[uchar(delimiter)] = stops[uchar('"')] = stops[uchar('\r')] = stops[uchar('\n')] = true;
    QByteArray unquoted; // a field whose doubled quotes have been made single
    qsizetype pos = 0;
    bool inRow = false; // a field of the row has begun
    while (pos < n) {
        const char c = data[pos];
        if (!inRow && (c == '\r' || c == '\n')) {
            ++pos; // a line end that ends no row
            continue;
        }
        inRow = true;
        QByteArrayView field;
        qsizetype end; // the byte after the field: delimiter, line end or n
        if (c == '"') {
            qsizetype from = pos + 1;
            unquoted.clear();
            for (;;) {
                const qsizetype quote = text.indexOf('"', from);
                if (quote < 0)
                    return {false, n}; // the quotes are never closed
                if (quote + 1 < n && data[quote + 1] == '"') {
                    unquoted.append(data + from, quote + 1 - from); // one quote kept
                    from = quote + 2;
                    continue;
                }
                if (unquoted.isEmpty()) {
                    field = QByteArrayView(data + from, quote - from);
                } else {
                    unquoted.append(data + from, quote - from);
                    field = unquoted;
                }
                end = quote + 1;
                break;
            }
            if (end < n && data[end] != delimiter && data[end] != '\r' && data[end] != '\n')
                return {false, end}; // something after the closing quote
        } else {
            end = pos;
            while (end < n && !stops[uchar(data[end])])
                ++end;
            if (end < n && data[end] == '"')
                return {false, end}; // a quote inside a field without quotes
            field = QByteArrayView(data + pos, end - pos);
        }
        onField(field);
        if (end == n) {
            onRow();
            return {};
        }
        pos = end + 1;
        if (data[end] != delimiter) {
            onRow();
            inRow = false;
        }
    }
    // A delimiter at the very end begins one more, empty, field.
    if (inRow) {
        onField(QByteArrayView(data + n, 0));
        onRow();
    }
    return {};
}

} // namespace CsvRows

#pragma once

#include "TextEncoding.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// Large question files are read and written in two parts at once, one per
// thread. Reading, the file is cut at a point where a reader starting afresh
// reads exactly what a reader coming from the start would, each part is read
// into a report of its own, and the second report is appended to the first
// with its rows shifted. Writing, each half of the questions is written on
// its own and the second half appended to the first.
namespace TwoParts {

// From this many bytes on a file is read or written in two parts; below it a
// thread costs more than it saves.
qsizetype threshold();
// Tests set it low to have small files read in parts; returns the old value.
qsizetype setThreshold(qsizetype bytes);

// Whether count questions are written to a file, or freed, in two parts
// (counted at 64 bytes a question, fewer than any question takes).
inline bool questionsInParts(qsizetype count) { return count >= 2 && count * 64 >= threshold(); }

// Runs second in a thread of its own and first in this one, and returns when
// both are done. An exception of either is thrown here (first's before
// second's). Without a thread to be had, they run one after the other.
template<class First, class Second>
void both(First&& first, Second&& second)
{
    std::exception_ptr secondError;
    std::thread thread;
    try {
        thread = std::thread([&] {
            try {
                second();
            } catch (...) {
                secondError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        thread.join();
        throw;
    }
    thread.join();
    if (secondError)
        std::rethrow_exception(secondError);
}

// A question file as its readers take it: its bytes after any byte order
// mark, where a second reader starts (0: one reader reads it whole), and its
// encoding (see detectEncoding).
struct Cut {
    QByteArrayView body;
    qsizetype split = 0;
    TextEncoding::Encoding encoding = TextEncoding::Encoding::Utf8;
};

// Cuts bytes where boundary(body) says a second reader can start, when the
// file is large enough to be read in parts.
template<class Boundary>
Cut cut(QByteArrayView bytes, Boundary boundary);

// The encoding of a file whose bytes after any byte order mark are body: UTF-8
// with a byte order mark or when the bytes are valid UTF-8, otherwise
// Windows-1252. Cut at split (0: not cut), the two parts are checked for
// UTF-8 at once. A cut after a line feed never falls inside a UTF-8
// sequence, so the whole is UTF-8 when both parts are.
TextEncoding::Encoding detectEncoding(QByteArrayView body, bool bom, qsizetype split);

template<class Boundary>
Cut cut(QByteArrayView bytes, Boundary boundary)
{
    Cut c;
    const bool bom = bytes.startsWith(TextEncoding::Utf8Bom);
    c.body = bytes.sliced(bom ? TextEncoding::Utf8Bom.size() : 0);
    c.split = c.body.size() >= threshold() ? boundary(c.body) : 0;
    c.encoding = detectEncoding(c.body, bom, c.split);
    return c;
}

// Where a second reader of a text of lines can start: the start of the first
// line after the middle of text that follows a blank line (one of spaces,
// tabs and carriage returns only); 0 for none. It never starts with a byte
// order mark, which a decoder would drop there.
qsizetype afterBlankLine(QByteArrayView text);

// The number of quotes '"' in bytes.
qsizetype countQuotes(QByteArrayView bytes);

// The number of line feeds in bytes.
qsizetype countLines(QByteArrayView bytes);

} // namespace TwoParts

// Fuzzes the list reader and the open path of a list file.
//
// Every input is read twice: as a plain list text, and as a list file, that
// is deciphered with the list key first. For each reading:
//  - nothing crashes, and a refusal is a ListError, never anything else;
//  - the streaming reader over a device and parseList agree (plain reading);
//  - a text that is accepted and written back reads as the same records, and
//    writing those again gives the same bytes.

#include "ListError.h"
#include "ListFile.h"
#include "ListText.h"
#include "QuestionRecord.h"
#include "modCrypt.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The plain text of records as the writer makes it, and the list cipher.
QByteArray formatList(const QList<QuestionRecord>& records) {
    QByteArray out;
    for (const QuestionRecord& r : records)
        ListText::appendRecord(out, r);
    return out;
}

QByteArray encipher(QByteArray text) {
    modCrypt::CryptBytes(text, modCrypt::ListKey);
    return text;
}

[[noreturn]] void failure(const char* what, const QByteArray& text) {
    std::fprintf(stderr, "fuzz_list_reader: %s\ntext (%lld bytes): %s\n", what,
                 static_cast<long long>(text.size()), text.toPercentEncoding(" ,\"").constData());
    std::abort();
}

std::optional<QList<QuestionRecord>> parse(const QByteArray& text) {
    try {
        return ListText::parseList(text);
    } catch (const ListError&) {
        return std::nullopt;
    }
}

// Hands out its text a few bytes at a time, so that fields, quotes and line
// ends fall across the reads of the streaming reader.
class ChunkedDevice : public QIODevice {
public:
    ChunkedDevice(const QByteArray& text, qint64 chunk) : m_text(text), m_chunk(chunk) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min({maxSize, m_chunk, qint64(m_text.size()) - m_pos});
        if (n <= 0)
            return 0;
        std::memcpy(data, m_text.constData() + m_pos, std::size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_text;
    qint64 m_chunk;
    qint64 m_pos = 0;
};

// The same text read record by record from a device, as the commands read
// the working copy.
std::optional<QList<QuestionRecord>> parseStreaming(const QByteArray& text) {
    // Two reads, split at a place that varies with the length (each read of
    // the reader asks for a whole block, which is costly under the sanitizers;
    // the tests split texts at every byte).
    ChunkedDevice device(text, 1 + text.size() * 2 / 3);
    QList<QuestionRecord> records;
    try {
        RecordReader reader(&device);
        while (!reader.atEnd())
            records.append(reader.next());
    } catch (const ListError&) {
        return std::nullopt;
    }
    return records;
}

void checkText(const QByteArray& text, bool streaming) {
    const std::optional<QList<QuestionRecord>> records = parse(text);
    if (streaming) {
        const std::optional<QList<QuestionRecord>> streamed = parseStreaming(text);
        if (records.has_value() != streamed.has_value())
            failure("parseList and RecordReader disagree on accepting the text", text);
        if (records && *records != *streamed)
            failure("parseList and RecordReader read different records", text);
    }
    if (!records)
        return;

    QByteArray written;
    try {
        written = formatList(*records);
    } catch (const ListError&) {
        // The writer refuses what it cannot write back faithfully (a double
        // quote or a line break inside a text); that is no fault.
        return;
    }
    const std::optional<QList<QuestionRecord>> reread = parse(written);
    if (!reread)
        failure("a written list is refused when read again", written);
    if (*reread != *records)
        failure("a written list reads as different records", written);
    if (formatList(*reread) != written)
        failure("writing the records read back gives different bytes", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkText(input, true);
    // The open path: a list file is deciphered with the list key, then read.
    // Deciphered bytes seldom get far as a list; the streaming reader is
    // compared on the plain readings only, to keep the runs fast.
    checkText(encipher(input), false);
    return 0;
}

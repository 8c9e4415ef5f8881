#pragma once

// What the benchmarks need to make list files without the programs' own
// writer: the plain list text of records, and the list cipher over a text.
#include "ListText.h"
#include "QuestionRecord.h"
#include "modCrypt.h"

#include <QByteArray>
#include <QList>

namespace BenchLists {

inline QByteArray formatList(const QList<QuestionRecord>& records) {
    QByteArray out;
    out.reserve(records.size() * 96);
    for (const QuestionRecord& r : records)
        ListText::appendRecord(out, r);
    return out;
}

inline QByteArray encipher(QByteArray text) {
    modCrypt::CryptBytes(text, modCrypt::ListKey);
    return text;
}

} // namespace BenchLists

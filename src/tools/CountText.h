#pragma once

#include <QString>

// Counts in messages. Italian takes the singular for exactly one and the
// plural otherwise, zero included ("0 domande"); the participles and
// adjectives agree with the count («Esportata 1 domanda», «Esportate 2
// domande»).
namespace CountText {

// one or many, whichever n asks for, with %1 replaced by n. Both texts hold
// %1; further placeholders (%2, ...) are left for the caller's arg().
inline QString count(qsizetype n, const QString& one, const QString& many) {
    return (n == 1 ? one : many).arg(n);
}

// "1 domanda", "3 domande".
inline QString questions(qsizetype n) {
    return count(n, QStringLiteral("%1 domanda"), QStringLiteral("%1 domande"));
}

} // namespace CountText

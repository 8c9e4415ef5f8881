/*
 * Finds which column of a table's first row holds each of the seven question fields. fieldOf
 * reduces a column name to a bare lower-case key and looks it up in a table of Italian and English
 * names. map uses fieldOf on every trimmed cell, keeps each field's first column, and gathers
 * unknown, repeated and missing names. It first decides whether the row is a header at all, and
 * only then fills the columns or writes one message naming every fault.
 */
#include "ColumnHeader.h"

#include "QuestionCheck.h"

#include <QHash>

#include <initializer_list>

namespace ColumnHeader {

namespace {

// Lower case, without accents, spaces or punctuation: "Possibilità 1" is
// "possibilita1", "Risposta-A" is "rispostaa".
QString squeeze(QStringView name) {
    // Form D splits "à" into "a" plus a combining mark; the mark is neither letter nor number, so
    // the loop drops it and "à" becomes "a".
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.isLetterOrNumber())
            out.append(c.toCaseFolded());
    return out;
}

QHash<QString, int> knownNames() {
    QHash<QString, int> names;
    // Each word gets suffix appended before insertion: "risposta" with suffix "2" gives the key
    // "risposta2".
    const auto add = [&names](std::initializer_list<const char*> words, int field,
                              const QString& suffix = {}) {
        for (const char* word : words)
            names.insert(QString::fromLatin1(word) + suffix, field);
    };
    add({"domanda", "testo", "testodomanda", "testodelladomanda", "question", "questiontext",
         "text"},
        0);
    // Answer k takes both a digit and a letter suffix: k = 3 gives "3" and "c", so "Risposta C"
    // and "Answer 3" both map to field 3.
    for (int k = 1; k <= 4; ++k)
        for (const QString& suffix : {QString::number(k), QString(QChar(char16_t(u'a' + k - 1)))})
            add({"possibilita", "risposta", "opzione", "scelta", "alternativa", "answer", "option",
                 "choice"},
                k, suffix);
    add({"rispostacorretta", "rispostaesatta", "rispostagiusta", "corretta", "esatta", "giusta",
         "soluzione", "correct", "correctanswer", "rightanswer", "right", "solution"},
        5);
    add({"difficolta", "livello", "livellodidifficolta", "difficulty", "level"}, 6);
    return names;
}

bool hasDigit(const QString& text) {
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

QString quoted(const QStringList& names) {
    QStringList q;
    for (const QString& n : names)
        q.append(QStringLiteral("«%1»").arg(n));
    return q.join(QStringLiteral(", "));
}

QString fieldCaption(int field) {
    return QuestionCheck::fieldName(QuestionCheck::Field(field));
}

} // namespace

int fieldOf(QStringView name) {
    // The table is built once, on the first call, and shared by every later call.
    static const QHash<QString, int> known = knownNames();
    // A name whose key is not in the table gives -1.
    return known.value(squeeze(name), -1);
}

Mapping map(const QStringList& cells) {
    Mapping m;
    QStringList names;
    for (const QString& cell : cells)
        names.append(cell.trimmed());
    // Spreadsheets pad rows with empty cells at the right.
    while (!names.isEmpty() && names.back().isEmpty())
        names.removeLast();
    std::array<qsizetype, Fields> at;
    at.fill(-1);
    QStringList unknown, repeated, missing;
    int known = 0;
    for (qsizetype j = 0; j < names.size(); ++j) {
        const int f = fieldOf(names[j]);
        if (f < 0) {
            // Columns are counted from 1 in the message: an unnamed third column reads "colonna 3
            // senza nome".
            unknown.append(names[j].isEmpty() ? QStringLiteral("colonna %1 senza nome").arg(j + 1)
                                              : names[j]);
        } else {
            ++known;
            // Only the first column naming a field is kept; later ones are listed as repeated but
            // still count towards known.
            if (at[std::size_t(f)] >= 0)
                repeated.append(names[j]);
            else
                at[std::size_t(f)] = j;
        }
    }
    // A header names two columns we know, or one and has no digit where the
    // numbers of a question go; a header of files of earlier versions has six
    // columns or more, and no digit there either.
    const qsizetype n = names.size();
    // Indexes 5 and 6 hold the correct answer and the difficulty in the default order; a shorter
    // row counts as having no digit there. Example: "Chi?;Roma;Milano;Napoli;Torino;2;1" has known
    // = 0 and a digit in "2", so it is read as a question, not a header.
    const bool noNumbers = (n < 6 || !hasDigit(names[5])) && (n < 7 || !hasDigit(names[6]));
    m.isHeader = known >= 2 || (noNumbers && (known == 1 || n >= 6));
    if (!m.isHeader)
        return m;
    for (int f = 0; f < Fields; ++f)
        if (at[std::size_t(f)] < 0)
            missing.append(fieldCaption(f));
    // All seven fields were found here, so no entry of at is -1 and names is indexed in range.
    if (unknown.isEmpty() && repeated.isEmpty() && missing.isEmpty()) {
        for (int f = 0; f < Fields; ++f) {
            m.column[std::size_t(f)] = at[std::size_t(f)];
            m.names.append(names[at[std::size_t(f)]]);
        }
        return m;
    }
    QStringList parts;
    if (!unknown.isEmpty())
        parts.append((unknown.size() == 1 ? QStringLiteral("colonna sconosciuta %1")
                                          : QStringLiteral("colonne sconosciute %1"))
                         .arg(quoted(unknown)));
    if (!missing.isEmpty())
        parts.append((missing.size() == 1 ? QStringLiteral("manca la colonna %1")
                                          : QStringLiteral("mancano le colonne %1"))
                         .arg(quoted(missing)));
    if (!repeated.isEmpty())
        parts.append((repeated.size() == 1 ? QStringLiteral("colonna ripetuta %1")
                                           : QStringLiteral("colonne ripetute %1"))
                         .arg(quoted(repeated)));
    // The message lists unknown, then missing, then repeated columns, joined by semicolons.
    m.problem = QStringLiteral("L'intestazione non va: %1. Le colonne, in qualsiasi ordine: "
                               "Domanda (o Question), Possibilità 1...4 (o Risposta A...D, "
                               "Answer 1...4), Risposta corretta (o Correct), Difficoltà "
                               "(o Difficulty). Il file non è stato letto.")
                    .arg(parts.join(QStringLiteral("; ")));
    return m;
}

} // namespace ColumnHeader

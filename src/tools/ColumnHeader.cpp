#include "ColumnHeader.h"

#include "QuestionCheck.h"

#include <QHash>

namespace ColumnHeader {

namespace {

// Lower case, without accents, spaces or punctuation: "Possibilità 1" is
// "possibilita1", "Risposta-A" is "rispostaa".
QString squeeze(QStringView name) {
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
    for (const char* n :
         {"domanda", "testo", "testodelladomanda", "question", "questiontext", "text"})
        names.insert(QString::fromLatin1(n), 0);
    const char* const answerWords[] = {"possibilita", "risposta", "opzione", "scelta",
                                       "alternativa", "answer",   "option",  "choice"};
    for (int k = 1; k <= 4; ++k)
        for (const char* word : answerWords) {
            const QString w = QString::fromLatin1(word);
            names.insert(w + QString::number(k), k);
            names.insert(w + QChar(char16_t(u'a' + k - 1)), k);
        }
    for (const char* n :
         {"rispostacorretta", "rispostagiusta", "rispostaesatta", "corretta", "giusta", "esatta",
          "soluzione", "correct", "correctanswer", "rightanswer", "right", "solution"})
        names.insert(QString::fromLatin1(n), 5);
    for (const char* n : {"difficolta", "livello", "difficulty", "level"})
        names.insert(QString::fromLatin1(n), 6);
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
    static const QHash<QString, int> known = knownNames();
    return known.value(squeeze(name), -1);
}

Mapping map(const QStringList& cells) {
    Mapping m;
    qsizetype count = cells.size();
    while (count > 0 && cells[count - 1].trimmed().isEmpty())
        --count;
    std::array<int, Fields> found{};
    found.fill(-1);
    QStringList unknown, twice;
    bool anyKnown = false;
    for (qsizetype c = 0; c < count; ++c) {
        const QString name = cells[c].trimmed();
        if (name.isEmpty())
            continue;
        const int f = fieldOf(name);
        if (f < 0) {
            unknown.append(name);
            continue;
        }
        anyKnown = true;
        if (found[std::size_t(f)] >= 0)
            twice.append(name);
        else
            found[std::size_t(f)] = int(c);
    }
    const bool earlierHeader =
        count >= 6 && !hasDigit(cells[5]) && (count < 7 || !hasDigit(cells[6]));
    m.isHeader = anyKnown || earlierHeader;
    if (!m.isHeader)
        return m;

    QStringList problems, missing;
    for (int f = 0; f < Fields; ++f)
        if (found[std::size_t(f)] < 0)
            missing.append(fieldCaption(f));
    if (!anyKnown) {
        problems.append(
            QStringLiteral("La prima riga non è una domanda e nessuna delle sue colonne ha il "
                           "nome di un campo: %1.")
                .arg(quoted(unknown)));
    } else {
        if (!unknown.isEmpty())
            problems.append(QStringLiteral("L'intestazione ha colonne che non sono campi di una "
                                           "domanda: %1.")
                                .arg(quoted(unknown)));
        if (!twice.isEmpty())
            problems.append(QStringLiteral("L'intestazione nomina due volte lo stesso campo: %1.")
                                .arg(quoted(twice)));
        if (!missing.isEmpty())
            problems.append(
                QStringLiteral("All'intestazione mancano le colonne %1.").arg(quoted(missing)));
    }
    if (!problems.isEmpty()) {
        QStringList all;
        for (int f = 0; f < Fields; ++f)
            all.append(fieldCaption(f));
        problems.append(QStringLiteral("Le colonne sono: %1.").arg(all.join(QStringLiteral(", "))));
        m.problem = problems.join(QLatin1Char(' '));
        return m;
    }
    for (int f = 0; f < Fields; ++f) {
        m.column[std::size_t(f)] = found[std::size_t(f)];
        m.names.append(cells[found[std::size_t(f)]].trimmed());
    }
    return m;
}

} // namespace ColumnHeader

/*
 * Collects the outcome of an import. A reader appends each question to questions and then calls
 * fileNext, which keeps it with its starting row or removes it and records why. refuseRow and
 * stopAt record problems that are not tied to a kept question, and stopAt also marks the reading
 * as cut short. The counters and the refused list then feed the Italian texts built by summary,
 * refusedLines and readingLines.
 */
#include "ImportReport.h"

#include "CountText.h"
#include "CsvFormat.h"

// Needs the question already appended, because the checks prepare questions.last() in place. On
// any problem the question is removed again, and each problem becomes a refused entry on the same
// row with its field's name.
void ImportReport::fileNext(qsizetype row, const QuestionCheck::Scan& scanned) {
    ++questionsRead;
    const QList<QuestionCheck::Problem> problems =
        QuestionCheck::prepareInPlace(questions.last(), scanned);
    if (problems.isEmpty()) {
        rows.append(row);
        return;
    }
    questions.removeLast();
    for (const QuestionCheck::Problem& p : problems)
        refused.append({row, QuestionCheck::fieldName(p.field), p.reason});
}

void ImportReport::refuseRow(qsizetype row, const QString& reason, const QString& field) {
    // Several problems of one row count it once.
    if (row != m_lastRefusedRow)
        ++questionsRead;
    m_lastRefusedRow = row;
    refused.append({row, field, reason});
}

// The entry has no field, so refusedLines writes it in the short form. Unlike refuseRow, it does
// not add to questionsRead.
void ImportReport::stopAt(qsizetype row, const QString& reason) {
    refused.append({row, QString(), reason});
    complete = false;
}

QStringList ImportReport::refusedLines() const {
    QStringList lines;
    for (const RefusedRow& r : refused)
        lines.append(r.field.isEmpty()
                         ? QStringLiteral("Riga %1: %2").arg(r.row).arg(r.reason)
                         : QStringLiteral("Riga %1, %2: %3").arg(r.row).arg(r.field, r.reason));
    return lines;
}

QString ImportReport::summary() const {
    QString text =
        questionsRead == 0
            ? QStringLiteral("Nessuna domanda letta.")
            : QStringLiteral("%1: %2, %3.")
                  .arg(CountText::count(questionsRead, QStringLiteral("Letta %1 domanda"),
                                        QStringLiteral("Lette %1 domande")),
                       CountText::count(questions.size(), QStringLiteral("%1 accettata"),
                                        QStringLiteral("%1 accettate")),
                       CountText::count(refusedQuestions(), QStringLiteral("%1 rifiutata"),
                                        QStringLiteral("%1 rifiutate")));
    if (!complete)
        text += QStringLiteral(" Il file non è stato letto fino alla fine.");
    return text;
}

QStringList ImportReport::readingLines() const {
    QStringList lines;
    if (!encoding.isEmpty())
        lines.append(QStringLiteral("Codifica: %1").arg(encoding));
    if (!columns.isEmpty()) {
        // The header text of each column next to the field it was read into.
        const QStringList fields = CsvFormat::header();
        QStringList pairs;
        // The pairs stop at the shorter list, so columns beyond the known fields are left out.
        for (qsizetype k = 0; k < columns.size() && k < fields.size(); ++k)
            pairs.append(QStringLiteral("«%1» → %2").arg(columns[k], fields[k]));
        lines.append(QStringLiteral("Colonne: %1").arg(pairs.join(QStringLiteral(", "))));
    }
    if (blankRowsSkipped > 0)
        lines.append(CountText::count(blankRowsSkipped, QStringLiteral("%1 riga vuota tralasciata"),
                                      QStringLiteral("%1 righe vuote tralasciate")));
    return lines;
}

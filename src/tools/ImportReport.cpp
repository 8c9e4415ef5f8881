#include "ImportReport.h"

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
    QString text = QStringLiteral("Domande lette: %1, accettate: %2, rifiutate: %3.")
                       .arg(questionsRead)
                       .arg(questions.size())
                       .arg(refusedQuestions());
    if (!complete)
        text += QStringLiteral(" Il file non è stato letto fino alla fine.");
    return text;
}

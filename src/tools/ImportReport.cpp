#include "ImportReport.h"

#include "TwoParts.h"

ImportReport::~ImportReport()
{
    // The questions of a large import are freed in two halves at once: each
    // has an allocation of its own, somewhere in memory.
    if (!TwoParts::questionsInParts(questions.size()) || !questions.isDetached())
        return;
    QuestionRecord* const all = questions.data();
    const qsizetype half = questions.size() / 2, count = questions.size();
    const auto release = [all](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            all[i] = QuestionRecord();
    };
    TwoParts::both([&] { release(0, half); }, [&] { release(half, count); });
}

void ImportReport::addQuestion(qsizetype row, QuestionRecord entered)
{
    nextQuestion() = std::move(entered);
    fileNext(row, QuestionCheck::scan(questions.last()));
}

void ImportReport::fileNext(qsizetype row, const QuestionCheck::Scan& scanned)
{
    ++questionsRead;
    const QList<QuestionCheck::Problem> problems = QuestionCheck::prepareInPlace(questions.last(), scanned);
    if (problems.isEmpty()) {
        rows.append(row);
        return;
    }
    questions.removeLast();
    for (const QuestionCheck::Problem& p : problems)
        refused.append({row, QuestionCheck::fieldName(p.field), p.reason});
}

void ImportReport::refuseRow(qsizetype row, const QString& reason, const QString& field)
{
    // Several problems of one row count it once.
    if (row != m_lastRefusedRow)
        ++questionsRead;
    m_lastRefusedRow = row;
    refused.append({row, field, reason});
}

void ImportReport::stopAt(qsizetype row, const QString& reason)
{
    refused.append({row, QString(), reason});
    complete = false;
}

void ImportReport::append(ImportReport&& next, qsizetype rowsBefore)
{
    Q_ASSERT(complete);
    questions.append(std::move(next.questions));
    next.questions.clear(); // emptied by the move: nothing left to free in parts
    rows.reserve(rows.size() + next.rows.size());
    for (qsizetype row : std::as_const(next.rows))
        rows.append(rowsBefore + row);
    for (RefusedRow& r : next.refused) {
        r.row += rowsBefore;
        refused.append(std::move(r));
    }
    questionsRead += next.questionsRead;
    complete = next.complete;
    if (next.m_lastRefusedRow >= 0)
        m_lastRefusedRow = rowsBefore + next.m_lastRefusedRow;
}

QStringList ImportReport::refusedLines() const
{
    QStringList lines;
    for (const RefusedRow& r : refused)
        lines.append(r.field.isEmpty()
                         ? QStringLiteral("Riga %1: %2").arg(r.row).arg(r.reason)
                         : QStringLiteral("Riga %1, %2: %3").arg(r.row).arg(r.field, r.reason));
    return lines;
}

QString ImportReport::summary() const
{
    QString text = QStringLiteral("Domande lette: %1, accettate: %2, rifiutate: %3.")
                       .arg(questionsRead)
                       .arg(questions.size())
                       .arg(refusedQuestions());
    if (!complete)
        text += QStringLiteral(" Il file non è stato letto fino alla fine.");
    return text;
}

/*
 * Collects the cells of one spreadsheet row as the sheet reader reports them, and at endRow turns
 * the row into questions in an ImportReport. endRow bounds the row number and count, and holds
 * runs of blank rows pending until a non-blank row arrives. It offers the first non-blank row to
 * readHeader and passes the rest to addQuestions, which maps columns, refuses malformed rows and
 * files a QuestionCheck-scanned record once per repeated row. m_cells is cleared at the end of
 * every row. A bad header, or a call to stop, sets m_stopped, after which endRow discards every
 * row.
 */
#include "SheetTable.h"

#include "QuestionCheck.h"

#include <algorithm>

void SheetTable::addText(qsizetype column, QString text) {
    // An empty text adds no cell, so a row of only empty texts is blank. A column past MaxColumns
    // - 1 is not stored but marks the row too wide, which makes the row not blank and gets it
    // refused.
    if (text.isEmpty())
        return;
    if (column >= MaxColumns) {
        m_tooWide = true;
        return;
    }
    m_cells.append({column, std::move(text), std::nullopt});
}

void SheetTable::addNumber(qsizetype column, double value, QString shown) {
    // Unlike addText, a number cell is kept even when shown is empty.
    if (column >= MaxColumns) {
        m_tooWide = true;
        return;
    }
    m_cells.append({column, std::move(shown), value});
}

QString SheetTable::columnName(qsizetype column) {
    QString name;
    // Bijective base 26. Column 27 starts with c = 28: 27 % 26 gives 'B', then c = 1 gives 'A', so
    // the name is "AB". Column 16383 gives "XFD".
    for (qsizetype c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return name;
}

const SheetTable::Cell* SheetTable::cellAt(qsizetype column) const {
    // A cell given twice counts as its last value.
    for (qsizetype i = m_cells.size() - 1; i >= 0; --i)
        if (m_cells[i].column == column)
            return &m_cells[i];
    return nullptr;
}

QString SheetTable::textOf(qsizetype column) const {
    const Cell* cell = cellAt(column);
    // Empty, not null, as a text read from a list.
    return cell ? cell->text : QString::fromLatin1("", 0);
}

double SheetTable::numberOf(qsizetype column) const {
    // Gives NaN for a missing cell or a text that is not a number. " 2,5 " becomes 2.5, while
    // "1.000,5" turns into "1.000.5" and gives NaN.
    const Cell* cell = cellAt(column);
    if (!cell)
        return qQNaN();
    if (cell->number)
        return *cell->number;
    // A number typed as text, as the CSV reader takes it: a spreadsheet set to
    // Italian shows a decimal comma.
    QString t = cell->text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : qQNaN();
}

void SheetTable::stop(const QString& reason) {
    // Only the first reason is recorded. The row reported is the one after the last row ended,
    // never below 1.
    if (m_stopped)
        return;
    m_stopped = true;
    m_report.stopAt(std::max<qsizetype>(nextRow(), 1), reason);
}

void SheetTable::readHeader(qsizetype row) {
    // A sheet's header is texts; a number cell makes the row a question.
    qsizetype width = 0;
    for (const Cell& c : m_cells) {
        if (c.number)
            return;
        width = std::max(width, c.column + 1);
    }
    QStringList texts(width);
    for (const Cell& c : m_cells)
        texts[c.column] = c.text;
    ColumnHeader::Mapping mapping = ColumnHeader::map(texts);
    if (!mapping.isHeader)
        return;
    if (!mapping.problem.isEmpty()) {
        m_report.stopAt(row, mapping.problem);
        m_stopped = true;
        return;
    }
    m_header = std::move(mapping);
    m_report.headerSkipped = true;
    m_report.columns = m_header.names;
}

void SheetTable::addQuestions(qsizetype row, qsizetype times) {
    // A repeated row is looked at once and filed once for each of its rows.
    QString refusal;
    // Without a header, the fields are read from columns 0 to 6 in that order.
    std::array<qsizetype, ColumnHeader::Fields> column{0, 1, 2, 3, 4, 5, 6};
    if (m_tooWide) {
        refusal = QStringLiteral("La riga ha celle oltre l'ultima colonna (%1) di un foglio di "
                                 "calcolo.")
                      .arg(columnName(MaxColumns - 1));
    } else if (m_header.isHeader) {
        column = m_header.column;
        // With a header, the first cell in a column the header did not map refuses the row, naming
        // that column.
        for (const Cell& c : m_cells)
            if (std::find(column.begin(), column.end(), c.column) == column.end()) {
                refusal = QStringLiteral("La colonna %1 ha un valore, ma non ha intestazione.")
                              .arg(columnName(c.column));
                break;
            }
    } else {
        // Without a header, the rightmost cell must sit exactly in the last field's column. Empty
        // texts were never added, so trailing empty cells do not count.
        qsizetype count = 0;
        for (const Cell& c : m_cells)
            count = std::max(count, c.column + 1);
        if (count != ColumnHeader::Fields)
            refusal = QStringLiteral("La riga ha %1 campi invece di %2.")
                          .arg(count)
                          .arg(ColumnHeader::Fields);
    }
    if (!refusal.isEmpty()) {
        for (qsizetype k = 0; k < times; ++k)
            m_report.refuseRow(row + k, refusal);
        return;
    }
    // Missing columns give an empty text, or NaN for the correct answer and the difficulty. The
    // scan judges the record once for all its copies.
    QuestionRecord r;
    r.question = textOf(column[0]);
    for (int k = 0; k < 4; ++k)
        r.answers[std::size_t(k)] = textOf(column[std::size_t(k + 1)]);
    r.correct = numberOf(column[5]);
    r.difficulty = numberOf(column[6]);
    const QuestionCheck::Scan scanned = QuestionCheck::scan(r);
    for (qsizetype k = 0; k < times; ++k) {
        m_report.nextQuestion() = r;
        m_report.fileNext(row + k, scanned);
    }
}

bool SheetTable::endRow(qsizetype row, qsizetype times) {
    if (m_stopped) {
        m_cells.clear();
        return false;
    }
    // Bounded first, so that no sum below can overflow.
    row = std::min(std::max(row, m_lastRow + 1), MaxRows + 1);
    times = std::clamp<qsizetype>(times, 1, MaxRows + 1);
    const bool blank = m_cells.isEmpty() && !m_tooWide;
    if (blank) {
        // Blank rows count only when a row that is not blank follows: the
        // endless empty rows at the foot of a sheet are not rows of it.
        const qsizetype last = std::min(row + times - 1, MaxRows);
        if (last >= row)
            m_blankRows += row - m_lastRow - 1 + last - row + 1;
        m_lastRow = std::max(m_lastRow, last);
        return true;
    }
    // Since row is at most MaxRows + 1 here, m_lastRow becomes row - 1, so stop reports this very
    // row.
    if (row + times - 1 > MaxRows) {
        m_cells.clear();
        m_lastRow = std::min(row, MaxRows + 1) - 1;
        stop(QStringLiteral("Il foglio ha più di %1 righe: non è un foglio di calcolo valido.")
                 .arg(MaxRows));
        return false;
    }
    // Pending blanks and the gap since the last row ended are counted only now. With m_lastRow 2
    // and row 6 non-blank, the gap adds 3.
    m_report.blankRowsSkipped += m_blankRows + (row - m_lastRow - 1);
    m_blankRows = 0;
    qsizetype first = row;
    if (!m_seenFirst) {
        m_seenFirst = true;
        readHeader(row);
        // If the first row is a header, or a bad header stopped the sheet, the first copy is not a
        // question. A header row repeated 3 times leaves 2 rows filed as questions.
        if (m_header.isHeader || m_stopped)
            ++first;
    }
    if (!m_stopped && first < row + times)
        addQuestions(first, row + times - first);
    m_lastRow = row + times - 1;
    m_cells.clear();
    m_tooWide = false;
    return !m_stopped;
}

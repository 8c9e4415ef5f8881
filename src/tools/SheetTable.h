#pragma once

#include "ColumnHeader.h"
#include "ImportReport.h"

#include <QList>
#include <QString>

#include <array>

#include <optional>

// The rows of the first sheet of a spreadsheet (.xlsx or .ods), as its reader
// meets them, made into questions: the first row that is not blank may be a
// header (ColumnHeader), rows whose cells are all empty are skipped and
// counted, every other row is a question that passes QuestionCheck. Rows are
// numbered as the spreadsheet shows them, from 1.
class SheetTable {
public:
    // The bounds of the spreadsheets themselves: what lies beyond them is no
    // sheet that a program shows, and is refused rather than read.
    static constexpr qsizetype MaxRows = 1048576;
    static constexpr qsizetype MaxColumns = 16384;
    static constexpr qsizetype MaxCellText = 32767;

    explicit SheetTable(ImportReport& report) : m_report(report) {}

    // A cell of the row being read; column from 0. A number cell comes with
    // the text it shows.
    void addText(qsizetype column, QString text);
    void addNumber(qsizetype column, double value, QString shown);
    // Ends the row numbered row, which stands for times equal rows; a number
    // at or before the previous row's means the row right after it. False
    // once the sheet cannot be read on (the report says why).
    bool endRow(qsizetype row, qsizetype times = 1);
    // The whole sheet cannot be read: nothing of it is imported.
    void stop(const QString& reason);
    bool stopped() const { return m_stopped; }
    // The row after the last one ended.
    qsizetype nextRow() const { return m_lastRow + 1; }

    // "A", "B", ..., "Z", "AA", ... for column 0, 1, ...
    static QString columnName(qsizetype column);

private:
    struct Cell {
        qsizetype column;
        QString text;
        std::optional<double> number;
    };
    const Cell* cellAt(qsizetype column) const;
    QString textOf(qsizetype column) const;
    double numberOf(qsizetype column) const;
    void readHeader(qsizetype row);
    void addQuestions(qsizetype row, qsizetype times);

    ImportReport& m_report;
    QList<Cell> m_cells; // the cells of the row that are not empty
    bool m_tooWide = false;
    qsizetype m_lastRow = 0;
    qsizetype m_blankRows = 0; // blank rows since the last row that is not
    bool m_seenFirst = false;
    bool m_stopped = false;
    ColumnHeader::Mapping m_header;
};

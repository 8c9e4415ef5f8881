#pragma once

#include "QuestionRecord.h"

#include <QList>
#include <QString>

class Dialogs;
class ScratchDir;

// "Esporta lista": the list at listPath written as a question file (a
// spreadsheet .xlsx or .ods, CSV, Aiken or GIFT, by the extension chosen; CSV
// when there is none), put in place in one step. The list itself is only
// read.
namespace ListExport {

// The filter of the save dialog: the spreadsheets (*.xlsx, *.ods) first,
// then "File CSV (*.csv)", "Aiken (*.txt)", "GIFT (*.gift)".
QString filter();

// The chosen path with ".csv" added when its extension names no format.
QString withExtension(const QString& path);

// Writes records at path as the question file its extension names (CSV
// when none does), put in place in one step. Throws ListError.
void writeQuestions(const QString& path, const QList<QuestionRecord>& records);

// Asks for the file through dialogs, writes it and says how it went. False
// when the user cancelled or something failed (the message has been shown).
bool exportList(Dialogs& dialogs, const ScratchDir& scratch, const QString& listPath);

} // namespace ListExport

#pragma once

#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Small helpers to make and inspect list files in tests.
namespace TestLists {

// A question of the texts and numbers given.
QuestionRecord q(const QString& text, std::array<QString, 4> answers = {"a", "b", "c", "d"},
                 double correct = 1, double difficulty = 1);

// A question with answers "<text> A" .. "<text> D".
QuestionRecord record(const QString& text, int correct = 1, int difficulty = 1);
// n questions "<prefix> 1" .. "<prefix> n".
QList<QuestionRecord> records(int n, const QString& prefix = QStringLiteral("Domanda"));

// A list with the given question texts; record k has difficulty k + 1 (mod
// 15), so that a kept record shows which of equal texts it was.
QList<QuestionRecord> numbered(const QStringList& texts);
// The records of from at the given positions, in that order.
QList<QuestionRecord> pick(const QList<QuestionRecord>& from, const QList<int>& positions);

// Writes records as an enciphered list file (formatted and enciphered by our
// own code; see OpenSslRc4 for an independent cipher).
void writeList(const QString& path, const QList<QuestionRecord>& records);
// Deciphers and reads a list file; fails the test's QVERIFY through an
// exception when it does not read.
QList<QuestionRecord> readList(const QString& path);

// The plain list text of records, as a list file holds it deciphered.
QByteArray formatList(const QList<QuestionRecord>& records);
QByteArray formatRecord(const QuestionRecord& record);
// The list cipher over text (it deciphers as well as it enciphers).
QByteArray encipher(QByteArray text);
// Enciphers a plain list text and writes it as a list file.
void writePlain(const QString& path, const QByteArray& plainText);

QByteArray bytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& data);
// Names of the files in dir (hidden ones included, lock files excluded).
QStringList files(const QString& dir);

} // namespace TestLists

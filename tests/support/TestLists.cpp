/*
 * Builds question records for tests and moves list files between disk and memory. Writing formats
 * records to plain list text with ListText, runs it through the modCrypt list cipher and writes
 * the whole file; reading does the same steps in reverse. Because one cipher call turns plain text
 * into cipher text and back, encipher serves both directions. The file helpers report failure only
 * by returning empty bytes or by writing nothing.
 */
#include "TestLists.h"

#include "ListFile.h"
#include "ListText.h"
#include "modCrypt.h"

#include <QDir>
#include <QFile>

namespace TestLists {

QuestionRecord q(const QString& text, std::array<QString, 4> answers, double correct,
                 double difficulty) {
    QuestionRecord r;
    r.question = text;
    r.answers = std::move(answers);
    r.correct = correct;
    r.difficulty = difficulty;
    return r;
}

QuestionRecord record(const QString& text, int correct, int difficulty) {
    QuestionRecord r;
    r.question = text;
    const char* letters[] = {"A", "B", "C", "D"};
    // Each answer is the question text plus a letter, so "Q" gives "Q A" .. "Q D": answers stay
    // distinct and point back to their question.
    for (int k = 0; k < 4; ++k)
        r.answers[k] = text + QLatin1Char(' ') + QLatin1String(letters[k]);
    r.correct = correct;
    r.difficulty = difficulty;
    return r;
}

QList<QuestionRecord> records(int n, const QString& prefix) {
    QList<QuestionRecord> out;
    // The correct answer cycles 1..4 and the difficulty 1..15: k = 5 gives correct 1 and
    // difficulty 5; k = 16 gives correct 4 and difficulty 1.
    for (int k = 1; k <= n; ++k)
        out.append(record(prefix + QLatin1Char(' ') + QString::number(k), 1 + (k - 1) % 4,
                          1 + (k - 1) % 15));
    return out;
}

QList<QuestionRecord> numbered(const QStringList& texts) {
    QList<QuestionRecord> out;
    for (int k = 0; k < texts.size(); ++k)
        out.append(record(texts[k], 1 + k % 4, 1 + k % 15));
    return out;
}

QList<QuestionRecord> pick(const QList<QuestionRecord>& from, const QList<int>& positions) {
    QList<QuestionRecord> out;
    for (int p : positions)
        out.append(from[p]);
    return out;
}

void writeList(const QString& path, const QList<QuestionRecord>& recs) {
    writeBytes(path, encipher(formatList(recs)));
}

QList<QuestionRecord> readList(const QString& path) {
    QByteArray data = bytes(path);
    // Fewer than two bytes, including a missing file, reads as an empty list and is never handed
    // to the parser.
    if (data.size() < 2)
        return {};
    return ListText::parseList(encipher(data));
}

QByteArray formatList(const QList<QuestionRecord>& records) {
    QByteArray out;
    for (const QuestionRecord& r : records)
        ListText::appendRecord(out, r);
    return out;
}

QByteArray formatRecord(const QuestionRecord& record) {
    QByteArray out;
    ListText::appendRecord(out, record);
    return out;
}

QByteArray encipher(QByteArray text) {
    modCrypt::CryptBytes(text, modCrypt::ListKey);
    return text;
}

void writePlain(const QString& path, const QByteArray& plainText) {
    writeBytes(path, encipher(plainText));
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    // Truncate replaces any earlier content; if the file cannot be opened, nothing is written and
    // no error is raised.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

QStringList files(const QString& dir) {
    QStringList out;
    const auto entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Names ending in ".lock" or starting with ".~lock." are dropped, so a lock held during a test
    // does not show in the listing.
    for (const QString& e : entries)
        if (!e.endsWith(QStringLiteral(".lock")) && !e.startsWith(QStringLiteral(".~lock.")))
            out.append(e);
    return out;
}

} // namespace TestLists

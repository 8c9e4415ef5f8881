// Import and export of questions: round trips through every format, CSV read
// and written by an independent reader (Python's csv module), refused rows,
// the shared question checks, and the all-or-nothing change of a list.
#include "AikenFormat.h"
#include "CsvFormat.h"
#include "FailingFileOps.h"
#include "GiftFormat.h"
#include "ListChanges.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListHealth.h"
#include "ListText.h"
#include "Prizes.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "ScratchDir.h"
#include "TestLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using QuestionFormat::Format;

namespace {

// Appends text in UTF-8 to out through the writers' own encoder.
void appendUtf8(QByteArray& out, QStringView text) {
    // Each UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its
    // two units, so 3 * size is always enough room. For example, "è" uses two of its three
    // reserved bytes.
    char* const begin = QuestionFormat::appendRoom(out, 3 * text.size());
    // writeUtf8 returns the end of what it wrote, so cutting the array there drops the unused
    // room. The new bytes then follow "prima" directly, and the array does not end in reserved
    // space.
    out.truncate(QuestionFormat::writeUtf8(begin, text) - out.constData());
}

// unescapeInto writes into a buffer sized to the escaped text and returns the end of what it
// wrote. Cutting there gives the length, so "\\~" (two units) comes back as "~" (one unit).
QString unescapeGift(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    out.truncate(GiftFormat::unescapeInto(text, out.data()) - out.constData());
    return out;
}

using TestLists::q;

// Texts that each format has to carry through unchanged.
QList<QuestionRecord> trickyList(bool oneDifficulty) {
    // The texts have spaces at either end, both delimiters, apostrophes in runs, GIFT marks, and
    // letters and signs beyond ASCII. Any format that trims, splits or escapes badly changes at
    // least one of them.
    QList<QuestionRecord> list = {
        q("Quanto costa un caffè a Città di Castello?", {"1 €", "  1,20 €", "2 € ", "è gratis"}, 2,
          3),
        q("  Spazi davanti e dietro  ", {" a", "b ", "  c  ", ""}, 4, 15),
        q("Virgole, punti; e punti e virgola; tutti", {"a,b", "c;d", "e;f,g", "h"}, 1, 1),
        q("L'apostrofo dell'''arte''", {"l'uno", "''due''", "tre'", "'quattro"}, 3, 7),
        q("GIFT: ~ = # { } \\ e ::titolo::?", {"=uguale", "~tilde", "#hash {x}", "a\\b:c"}, 2, 12),
        q("Perché «così» – e non … così?", {"À", "ÿ", "Œ", "™"}, 1, 9),
    };
    // Every difficulty becomes 6, the same value the round trip passes to QuestionFormat::read.
    // The round trip asks for this only for Aiken.
    if (oneDifficulty)
        for (QuestionRecord& r : list)
            r.difficulty = 6;
    return list;
}

// findExecutable returns an empty string when python3 is not on the path, and each Python test
// skips itself on that.
QString python() {
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a Python program with input on its standard input; its standard output.
QByteArray runPython(const QString& program, const QByteArray& input,
                     const QStringList& args = {}) {
    // The program is passed with -c, so any extra args reach it as sys.argv[1] onwards, e.g. the
    // delimiter and the encoding.
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), program} + args);
    p.write(input);
    // Closing the write channel ends the script's standard input. Without it, sys.stdin reads
    // would wait until the 30-second limit.
    p.closeWriteChannel();
    // On a timeout or a nonzero exit, only the script's errors are logged. Whatever output there
    // is gets returned, so the caller's own comparison is what fails.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// There are seven cells per record, in the export's column order. The numbers are written as
// QString::number text, e.g. correct 2 becomes "2", because Python's csv reader hands every cell
// back as a string.
QJsonArray rowsAsJson(const QList<QuestionRecord>& records) {
    QJsonArray rows;
    for (const QuestionRecord& r : records) {
        QJsonArray row{r.question,
                       r.answers[0],
                       r.answers[1],
                       r.answers[2],
                       r.answers[3],
                       QString::number(r.correct),
                       QString::number(r.difficulty)};
        rows.append(row);
    }
    return rows;
}

// Files a question as read, as a reader does.
void addQuestion(ImportReport& report, qsizetype row, const QuestionRecord& entered) {
    // The record is stored first and scanned in place as questions.last(). fileNext then decides
    // the rows, refusals and counts, so the expected report is built the same way as the reader's,
    // not typed in by hand.
    report.nextQuestion() = entered;
    report.fileNext(row, QuestionCheck::scan(report.questions.last()));
}

// A random text of up to maxSize units from pieces that the checks and the
// readers treat each in their own way.
QString randomText(QRandomGenerator& random, int maxSize) {
    // The pieces cover three kinds of line break, the delimiters and the quote, tab, DEL and C1
    // controls, U+2028, a letter outside the code page, a surrogate pair, a lone high surrogate,
    // and two Latin-1 letters. Each one pushes the checks down a different branch.
    static const QStringList pieces{
        QStringLiteral("a"),    QStringLiteral("Z"),       QStringLiteral(" "),
        QStringLiteral("è"),    QStringLiteral("€"),       QStringLiteral("\""),
        QStringLiteral(";"),    QStringLiteral(","),       QStringLiteral("\r\n"),
        QStringLiteral("\n"),   QStringLiteral("\r"),      QStringLiteral("\t"),
        QString(QChar(0x2028)), QString(QChar(0x85)),      QString(QChar(0x81)),
        QString(QChar(0x7F)),   QString(QChar(0x03A9)),    QStringLiteral("\U0001F600"),
        QString(QChar(0xD800)), QStringLiteral("parola "), QStringLiteral("ÿþ")};
    QString text;
    // n runs from 0 to maxSize inclusive, and whole pieces are added until the length reaches n. A
    // multi-unit piece such as "parola " (7 units) can therefore carry the text past n. n = 0
    // gives an empty text.
    const int n = int(random.bounded(maxSize + 1));
    while (text.size() < n)
        text += pieces[random.bounded(pieces.size())];
    return text;
}

// prepare without the look that lets plain questions skip the checks.
QuestionCheck::Result preparedInFull(QuestionRecord r) {
    QuestionCheck::Result result;
    // Line breaks are joined before anything is counted. A question split by "\r\n" is measured as
    // one line with a space.
    r.question = QuestionCheck::joinLines(r.question);
    for (QString& a : r.answers)
        a = QuestionCheck::joinLines(a);
    // Problems are gathered before quotes are replaced, so lengths count the text as entered. A
    // 28-unit answer holding two double quotes passes, and is stored 30 units long.
    result.problems = QuestionCheck::saveProblems(r, QuestionCheck::Count::FromList) +
                      QuestionCheck::controlCharacters(r);
    // Quotes are replaced only in an accepted record. A refused one keeps its joined but unquoted
    // texts, and the test compares records only when both are accepted.
    if (result.problems.isEmpty()) {
        r.question = QuestionCheck::replaceQuotes(r.question);
        for (QString& a : r.answers)
            a = QuestionCheck::replaceQuotes(a);
    }
    result.record = r;
    return result;
}

// A field as a plain RFC 4180 writer writes it, quoted also now and then
// when it need not be.
QByteArray csvField(const QByteArray& utf8, char delimiter, bool quoteAnyway) {
    // A field is quoted when it holds the delimiter, a double quote, CR or LF. With quoteAnyway
    // set, a plain field is quoted too, so the reader meets both forms of the same text.
    const bool needs = utf8.contains(delimiter) || utf8.contains('"') || utf8.contains('\r') ||
                       utf8.contains('\n');
    if (!needs && !quoteAnyway)
        return utf8;
    // Inner quotes are doubled inside the outer pair, e.g. e"f becomes "e""f".
    return '"' + QByteArray(utf8).replace("\"", "\"\"") + '"';
}

// Every field the tests rely on is compared: the questions, the file row of each question, the
// refusals, the count of rows read, whether a header was skipped, and whether the read reached the
// end.
bool sameReport(const ImportReport& a, const ImportReport& b) {
    // The rows element by element: QList's own comparison of an empty list
    // with room and one without hands memcmp a null pointer.
    return a.questions == b.questions && std::ranges::equal(a.rows, b.rows) &&
           a.refused == b.refused && a.questionsRead == b.questionsRead &&
           a.headerSkipped == b.headerSkipped && a.complete == b.complete;
}

} // namespace

// m_dir lives as long as the test object, so files written in one test or data row stay for the
// next. init gives each run a fresh ScratchDir object on the same path.
class TestFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        // Assigning to the unique_ptr destroys the previous ScratchDir before this one takes over.
        m_scratch = std::make_unique<ScratchDir>(m_dir.filePath("scratch"));
    }

    // The rows are CSV with each of three delimiters, then Aiken and GIFT, which both receive ';'.
    // Two other tests reuse these rows through their own _data functions.
    void roundTripIsByteForByte_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<char>("delimiter");
        QTest::newRow("csv ;") << int(Format::Csv) << ';';
        QTest::newRow("csv ,") << int(Format::Csv) << ',';
        QTest::newRow("csv tab") << int(Format::Csv) << '\t';
        QTest::newRow("aiken") << int(Format::Aiken) << ';';
        QTest::newRow("gift") << int(Format::Gift) << ';';
    }

    // Export, then import into a list that does not exist yet: the new list
    // file is the old one, byte for byte.
    void roundTripIsByteForByte() {
        QFETCH(int, format);
        QFETCH(char, delimiter);
        const Format f = Format(format);
        const QString original = m_dir.filePath("original.dom");
        // original.dom lives in m_dir, which outlasts each row, so every row writes it anew for
        // its own format.
        TestLists::writeList(original, trickyList(f == Format::Aiken));

        // The export is taken from the list as ListFile reads it back, not from trickyList. What
        // goes out is exactly what the list file holds.
        const QByteArray exported =
            QuestionFormat::write(f, ListFile::read(*m_scratch, original), delimiter);
        const ImportReport report = QuestionFormat::read(f, exported, 6);
        // On failure the message lists each refused line with its reason.
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(report.questionsRead, 6);

        const QString copy = m_dir.filePath("copy.dom");
        // copy.dom is removed first because m_dir keeps it from the previous row. appendQuestions
        // must then create it, which outcome.created confirms.
        QFile::remove(copy);
        const ListChanges::AppendOutcome outcome =
            ListChanges::appendQuestions(*m_scratch, copy, report.questions);
        QVERIFY(outcome.created);
        // Equal bytes mean appendQuestions writes a new list exactly as TestLists::writeList wrote
        // the original.
        QCOMPARE(TestLists::bytes(copy), TestLists::bytes(original));
    }

    void quotesKeepTheirLengthThroughTheList_data() { roundTripIsByteForByte_data(); }

    // An answer of 28 characters typed with double quotes passes Salva and
    // is stored with two apostrophes for each: the check of the list and an
    // import of its export count it as Salva did.
    void quotesKeepTheirLengthThroughTheList() {
        QFETCH(int, format);
        QFETCH(char, delimiter);
        const Format f = Format(format);
        // typed has 28 units, four of them double quotes, and is stored as 30 units with
        // apostrophe pairs. Further on, typed + '!' is 29 units, and "''" + the rest + '!' is 30
        // units: the same 29 characters with the first quote already written as two apostrophes.
        const QString typed = QStringLiteral("\"Ladri di biciclette\" (1948)");
        QCOMPARE(typed.size(), QuestionCheck::MaxAnswerLength);
        const QuestionCheck::Result saved = QuestionCheck::prepare(
            q("Quale film?", {typed, "Roma", "Umberto D.", "Miracolo"}, 1, 6));
        QVERIFY(saved.accepted());
        QCOMPARE(saved.record.answers[0], QStringLiteral("''Ladri di biciclette'' (1948)"));

        // The stored answer is 30 units long against a MaxAnswerLength of 28, yet the check of the
        // list is expected to find no problem in it.
        const ListHealth::Report health = ListHealth::examine({saved.record});
        QVERIFY2(health.problems.isEmpty(),
                 qPrintable(ListHealth::problemLines(health).join('\n')));

        // The record goes out in the format and is read back. It must come back unchanged,
        // apostrophe pairs included.
        const ImportReport again =
            QuestionFormat::read(f, QuestionFormat::write(f, {saved.record}, delimiter), 6);
        QVERIFY2(again.allAccepted(), qPrintable(again.refusedLines().join('\n')));
        QCOMPARE(again.questions, QList<QuestionRecord>{saved.record});

        // One more character is one too many, whichever way it is written.
        for (const QString& longer : {typed + u'!', QStringLiteral("''") + typed.sliced(1) + u'!'})
            QVERIFY(!QuestionCheck::prepare(q("Quale film?", {longer, "Roma", "b", "c"}, 1, 6))
                         .accepted());
    }

    // Every text field is quoted, even "a" and " g", while the two numbers are not. The file opens
    // with a byte order mark and a header row, and each line ends in CR LF.
    void csvExportLayout() {
        const QByteArray csv =
            QuestionFormat::write(Format::Csv, {q("a", {"b", "c;d", "e\"f", " g"}, 1, 2)});
        // The inner quote of e"f is doubled, and the semicolon inside c;d stays in a single quoted
        // field.
        QCOMPARE(csv, QByteArray(
                          "\xEF\xBB\xBF"
                          "Domanda;Possibilit\xC3\xA0 1;Possibilit\xC3\xA0 2;Possibilit\xC3\xA0 3;"
                          "Possibilit\xC3\xA0 4;Risposta corretta;Difficolt\xC3\xA0\r\n"
                          "\"a\";\"b\";\"c;d\";\"e\"\"f\";\" g\";1;2\r\n"));
    }

    // The rows place lone surrogates at the end, before a letter, after a two-byte letter and
    // after a run of ASCII. Each is compared with what QString::toUtf8 gives for the same text.
    void utf8AsQtWritesIt_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("Domanda 1: quale?");
        QTest::newRow("two and three bytes") << QStringLiteral("città € ÿ ߿ ࠀ \uFFFD");
        QTest::newRow("pair") << QStringLiteral("a \U0001F600 b");
        QTest::newRow("lone high at end") << QString(u"abc\xD83D"_qs);
        QTest::newRow("lone high then letter")
            << (QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"));
        QTest::newRow("lone low") << (QStringLiteral("è") + QChar(0xDE00));
        QTest::newRow("long, mixed")
            << QStringLiteral("Domanda 12345: quale città è più a nord \U0001F600 di tutte?");
        QTest::newRow("lone after ascii")
            << (QStringLiteral("abcdefghijkl") + QChar(0xDC00) + QStringLiteral("mnopqrstuvwxyz"));
    }

    // Appended after other bytes, into an array too small for it.
    void utf8AsQtWritesIt() {
        QFETCH(QString, text);
        QByteArray out("prima");
        // squeeze leaves no spare capacity, so appendRoom has to grow the array while keeping the
        // five bytes already there.
        out.squeeze();
        appendUtf8(out, text);
        // The comparison covers the prefix as well as the appended text, so bytes lost or moved in
        // the growth would show.
        QCOMPARE(out, "prima" + text.toUtf8());
    }

    void numbersAsBytes_data() {
        QTest::addColumn<double>("value");
        // The values include negative zero, halves and quarters, fifteen-digit integers and 1e300.
        // The row names come from QString::number.
        for (double v : {0.0, -0.0, 3.0, 15.0, -2.0, 0.5, -0.25, 999999999999999.0, 1e15, 1e300})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }

    void numbersAsBytes() {
        QFETCH(double, value);
        QByteArray out("x");
        // The "x" in front shows that appendNumber adds to the array rather than replacing it. Its
        // bytes must equal formatNumber's text in Latin-1.
        ListText::appendNumber(out, value);
        QCOMPARE(out, "x" + ListText::formatNumber(value).toLatin1());
    }

    void pythonReadsTheExport_data() {
        QTest::addColumn<char>("delimiter");
        QTest::newRow(";") << ';';
        QTest::newRow(",") << ',';
        QTest::newRow("tab") << '\t';
    }

    void pythonReadsTheExport() {
        // Without python3 the test is skipped, not failed, since the independent reader is not
        // there.
        if (python().isEmpty())
            QSKIP("python3 is not installed");
        QFETCH(char, delimiter);
        const QList<QuestionRecord> list = trickyList(false);
        // utf-8-sig drops a leading byte order mark. newline='' keeps line breaks inside quoted
        // cells as part of the cell, and argv[1] gives the delimiter.
        const QByteArray json = runPython(
            "import csv, io, json, sys\n"
            "text = sys.stdin.buffer.read().decode('utf-8-sig')\n"
            "rows = list(csv.reader(io.StringIO(text, newline=''), delimiter=sys.argv[1]))\n"
            "print(json.dumps(rows))\n",
            QuestionFormat::write(Format::Csv, list, delimiter), {QString(QLatin1Char(delimiter))});
        // The expected rows are the header followed by one row per record, all as strings, so
        // spaces at the ends, quotes and delimiters must all survive the export.
        QJsonArray expected = rowsAsJson(list);
        expected.prepend(QJsonArray::fromStringList(CsvFormat::header()));
        QCOMPARE(QJsonDocument::fromJson(json).array(), expected);
    }

    void importsWhatPythonWrites_data() {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("header");
        // Each delimiter is tried in plain UTF-8, in UTF-8 with a byte order mark, and in
        // Windows-1252 with and without a header row.
        for (const char* d : {",", ";"}) {
            QTest::addRow("'%s' utf-8", d) << d << "utf-8" << true;
            QTest::addRow("'%s' utf-8 BOM", d) << d << "utf-8-sig" << true;
            QTest::addRow("'%s' windows-1252", d) << d << "cp1252" << true;
            QTest::addRow("'%s' windows-1252 no header", d) << d << "cp1252" << false;
        }
    }

    void importsWhatPythonWrites() {
        if (python().isEmpty())
            QSKIP("python3 is not installed");
        QFETCH(QString, delimiter);
        QFETCH(QString, encoding);
        QFETCH(bool, header);
        QList<QuestionRecord> list = trickyList(false);
        // A line break inside a cell becomes a space.
        list.append(q("Su due\nrighe", {"a", "b", "c", "d"}, 1, 1));
        // The header row is added only when the data row asks for one, so the reader must tell a
        // header from a question by itself.
        QJsonArray rows = rowsAsJson(list);
        if (header)
            rows.prepend(QJsonArray::fromStringList(CsvFormat::header()));
        // Python's csv.writer ends each row with CR LF and quotes only where needed. The text is
        // then encoded in the code page named by argv[2].
        const QByteArray file = runPython(
            "import csv, io, json, sys\n"
            "out = io.StringIO(newline='')\n"
            "csv.writer(out, delimiter=sys.argv[1]).writerows(json.loads(sys.stdin.read()))\n"
            "sys.stdout.buffer.write(out.getvalue().encode(sys.argv[2]))\n",
            QJsonDocument(rows).toJson(), {delimiter, encoding});
        // An empty file means the script failed, e.g. a text with no encoding in the chosen code
        // page. runPython has already logged the script's errors.
        QVERIFY(!file.isEmpty());

        // The reader gets only the bytes. It has to work out the encoding, the delimiter and
        // whether a header is there.
        const ImportReport report = CsvFormat::read(file);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(report.headerSkipped, header);
        // The expected list is changed only after Python has written the two-line text, so the
        // file holds the line break and the reader returns a space.
        list.back().question = "Su due righe";
        QCOMPARE(report.questions, list);
        // Rows count file lines from 1. With a header, the first question sits on row 2.
        QCOMPARE(report.rows.front(), header ? 2 : 1);
    }

    // Each bad row names the field it failed in and part of the reason. A row with the wrong
    // number of fields names no field.
    void refusedRowsSayWhy_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        QTest::newRow("answer of 29")
            << QByteArray("d;12345678901234567890123456789;b;c;d;1;1") << "Possibilità 1"
            << "La possibilità 1 è troppo lunga";
        QTest::newRow("correct 5") << QByteArray("d;a;b;c;d;5;1") << "Risposta corretta"
                                   << "un numero da 1 a 4";
        QTest::newRow("correct 2.5") << QByteArray("d;a;b;c;d;2.5;1") << "Risposta corretta"
                                     << "un numero da 1 a 4";
        QTest::newRow("difficulty empty") << QByteArray("d;a;b;c;d;1;") << "Difficoltà"
                                          << "un numero da 1 a 15";
        QTest::newRow("difficulty 16") << QByteArray("d;a;b;c;d;1;16") << "Difficoltà"
                                       << "un numero da 1 a 15";
        QTest::newRow("not in windows-1252")
            << QByteArray("d \xE2\x86\x92;a;b;c;d;1;1") << "Domanda"
            << "Il carattere «→» non può essere salvato";
        QTest::newRow("control character") << QByteArray("d;a\x07;b;c;d;1;1") << "Possibilità 1"
                                           << "carattere di controllo (U+0007)";
        QTest::newRow("six fields") << QByteArray("d;a;b;c;d;1") << ""
                                    << "La riga ha 6 campi invece di 7.";
    }

    void refusedRowsSayWhy() {
        QFETCH(QByteArray, row);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        // The bad row sits between two good ones, so a single refusal must not stop the read.
        // Three rows are read, two are kept, the refusal is on row 2, and the kept questions come
        // from rows 1 and 3.
        const ImportReport report =
            CsvFormat::read("ok;a;b;c;d;1;1\r\n" + row + "\r\nok2;a;b;c;d;2;2\r\n");
        QCOMPARE(report.questionsRead, 3);
        QCOMPARE(report.questions.size(), 2);
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(report.refused[0].row, 2);
        QCOMPARE(report.refused[0].field, field);
        QVERIFY2(report.refused[0].reason.contains(reason), qPrintable(report.refused[0].reason));
        QCOMPARE(report.rows, (QList<qsizetype>{1, 3}));
    }

    void fieldsDecodeAsQtDoes_data() {
        QTest::addColumn<QByteArray>("field");
        // Fields are built from this 18-byte run and from runs of one letter, so their lengths and
        // the positions of multi-byte letters fall on either side of 16 and 32 bytes.
        const QByteArray run("Una domanda lunga "); // 18 bytes
        QTest::newRow("empty") << QByteArray();
        for (int n : {1, 15, 16, 17, 31, 32, 33})
            QTest::newRow(qPrintable(QStringLiteral("ascii %1").arg(n))) << QByteArray(n, 'x');
        // The two-byte letter is placed from offset 0 to 30, so its two bytes sometimes fall on
        // the two sides of one of those lengths.
        for (int at : {0, 14, 15, 16, 17, 30})
            QTest::newRow(qPrintable(QStringLiteral("accent at %1").arg(at)))
                << QByteArray(at, 'a') + "\xC3\xA8" + QByteArray(20, 'b');
        QTest::newRow("accent last") << run + "\xC3\xA0";
        QTest::newRow("euro across a block") << QByteArray(15, 'e') + "\xE2\x82\xAC tail";
        QTest::newRow("spaces and tabs") << "  " + run + "\t x \t";
        QTest::newRow("quotes") << run + "\"detto\" \"";
        QTest::newRow("control, DEL") << run + "\x07" + run + "\x7F";
        QTest::newRow("C1 control") << run + "\xC2\x85";
        QTest::newRow("no-break space, y diaeresis") << run + "\xC2\xA0\xC3\xBF";
        QTest::newRow("outside the code page") << run + "\xE2\x86\x92";
        QTest::newRow("four bytes") << run + "\xF0\x9F\x98\x80" + run;
        QTest::newRow("byte order mark in front") << "\xEF\xBB\xBF" + run;
        QTest::newRow("byte order mark inside") << run + "\xEF\xBB\xBF" + run;
        // The last rows are not valid UTF-8: a lone continuation byte, a cut sequence, an overlong
        // one, an encoded surrogate and a value beyond Unicode.
        QTest::newRow("lone continuation") << run + "\x80" + run;
        QTest::newRow("cut two-byte at the end") << run + "\xC3";
        QTest::newRow("cut three-byte") << run + "\xE2\x82";
        QTest::newRow("overlong") << run + "\xC0\x80\xE0\x80\x80";
        QTest::newRow("surrogate") << run + "\xED\xA0\x80" + run;
        QTest::newRow("beyond Unicode") << run + "\xF5\x80\x80\x80";
    }

    // Each field decoded as QString::fromUtf8 decodes it, then checked as
    // any other question: in every text position, in files that are UTF-8
    // by their byte order mark or by their bytes. A bad sequence in a file
    // that says it is UTF-8 refuses the file at its row.
    void fieldsDecodeAsQtDoes() {
        QFETCH(QByteArray, field);
        QByteArray quoted = field;
        // Doubling the quotes lets every field be written inside quotes, whatever it holds.
        quoted.replace('"', "\"\"");
        // This decides which outcome to expect: the questions as fromUtf8 decodes them, or a file
        // refused at its first row.
        const bool valid = QByteArrayView(field).isValidUtf8();
        for (const bool bom : {true, false}) {
            // Invalid bytes are tried only behind a byte order mark, where the file says it is
            // UTF-8.
            if (!bom && !valid)
                continue;
            QByteArray csv = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
            ImportReport expected;
            // Five rows put the field first in the question and then in each answer in turn. The
            // remaining cells hold an accented letter, so the file is never plain ASCII.
            for (int k = 0; k < 5; ++k) {
                // The cells around hold bytes that a field's blocks must not
                // take for its own.
                QByteArrayList cells{"d\xC3\xA8", "a\xC3\xA8", "b\xC3\xA8", "c\xC3\xA8",
                                     "e\xC3\xA8"};
                cells[k] = '"' + quoted + '"';
                csv += cells.join(';') + ";1;1\r\n";
                // The expected record mirrors the row's cells, with the tested field decoded by
                // QString::fromUtf8 in the same position.
                QuestionRecord r = q("dè", {"aè", "bè", "cè", "eè"}, 1, 1);
                (k == 0 ? r.question : r.answers[std::size_t(k - 1)]) = QString::fromUtf8(field);
                // The row number is k + 1 because rows count from 1.
                addQuestion(expected, k + 1, r);
            }
            const ImportReport report = CsvFormat::read(csv);
            // A bad sequence always sits in row 1, since every row carries the field. The read
            // stops there with no questions and one refusal.
            if (!valid) {
                QVERIFY(!report.complete);
                QVERIFY(report.questions.isEmpty());
                QCOMPARE(report.refused.size(), 1);
                QCOMPARE(report.refused[0].row, 1);
                continue;
            }
            QVERIFY2(sameReport(report, expected), bom ? "with BOM" : "without BOM");
        }
    }

    // Spaces at either end of a field are text, beside þ and ÿ of
    // Windows-1252 far into the file; nothing is read twice.
    void standInBytesFarIntoTheFile() {
        const QByteArray filler("d,a,b,c,d,1,1\r\n");
        // The filler is 15 bytes a line, so the row with the bytes FF and FE begins 75000 bytes
        // into the file. The whole file must still be read as Windows-1252.
        const QByteArray csv = filler.repeated(5000) + "\"\xFF e \xFE\",  a,b ,c,d,2,2\r\n";
        const ImportReport report = CsvFormat::read(csv);
        QVERIFY(report.allAccepted());
        QCOMPARE(report.questions.size(), 5001);
        // Row 5001 is the last, and there are 5001 questions, so no row was read twice or skipped.
        QCOMPARE(report.rows.back(), 5001);
        QCOMPARE(report.questions.back().question, QStringLiteral("ÿ e þ"));
        // The unquoted field "  a" keeps its two leading spaces, and "b " keeps its trailing one.
        QCOMPARE(report.questions.back().answers[0], QStringLiteral("  a"));
        QCOMPARE(report.questions.back().answers[1], QStringLiteral("b "));
    }

    // The checks of a question as read, against the full checks alone, over
    // random questions: the look that lets plain texts skip them changes no
    // outcome.
    void prepareMatchesTheFullChecks() {
        // A fixed seed makes every run check the same 20000 questions.
        QRandomGenerator random(20261213);
        // The numbers include values in range, values past either end, a fraction, a negative and
        // NaN.
        const double numbers[] = {0, 1, 2, 4, 5, 15, 16, 2.5, -1, qQNaN()};
        for (int i = 0; i < 20000; ++i) {
            QuestionRecord r;
            r.question = randomText(random, 40);
            // Answers reach up to about 30 units on odd passes and 6 on even ones, so short and
            // overlong answers both come up often.
            for (QString& a : r.answers)
                a = randomText(random, i % 2 ? 30 : 6);
            // Two passes in three draw correct from 0, 1, 2 and 4 and difficulty from the first
            // six values. Every third pass draws from all ten, fractions and NaN included.
            r.correct = numbers[random.bounded(i % 3 ? 4 : 10)];
            r.difficulty = numbers[random.bounded(i % 3 ? 6 : 10)];
            const QuestionCheck::Result got = QuestionCheck::prepare(r);
            const QuestionCheck::Result expected = preparedInFull(r);
            QCOMPARE(got.problems, expected.problems);
            // Problems are compared on every pass, and records only for accepted questions, since
            // preparedInFull leaves quotes as entered in a refused one.
            if (got.accepted())
                QCOMPARE(got.record, expected.record);
        }
    }

    // Random rows as a plain RFC 4180 writer writes them, against the
    // questions that the texts and numbers make one by one.
    void csvReaderMatchesItsRows() {
        // A fixed seed gives the same 300 files every run, with the delimiter turning through ';',
        // ',' and tab.
        QRandomGenerator random(4180);
        const QByteArray numbers[] = {"1",   "2",   "04", "15", " 3", "3 ",
                                      "2,0", "1.5", "x",  "",   "16", "0"};
        for (int file = 0; file < 300; ++file) {
            const char delimiter = ";,\t"[file % 3];
            QByteArray csv;
            ImportReport expected;
            const int rows = 1 + int(random.bounded(30));
            for (int row = 1; row <= rows; ++row) {
                QuestionRecord r;
                QByteArrayList cells;
                for (int k = 0; k < 5; ++k) {
                    // Each text comes from randomText, so it can hold quotes, delimiters and line
                    // breaks that csvField must quote.
                    QString text = randomText(random, 12);
                    // A lone surrogate has no UTF-8; the tab is the delimiter there.
                    text.remove(QChar(0xD800));
                    if (delimiter == '\t')
                        text.remove(u'\t');
                    (k == 0 ? r.question : r.answers[std::size_t(k - 1)]) = text;
                    // One cell in four is quoted even when it need not be.
                    cells.append(csvField(text.toUtf8(), delimiter, random.bounded(4) == 0));
                }
                for (int k = 0; k < 2; ++k) {
                    // The first row's numbers are digits: it is no header.
                    const QByteArray cell =
                        row == 1 ? QByteArray("1") : numbers[random.bounded(12)];
                    // The expected value trims the cell, reads a comma as a point, and uses NaN
                    // when nothing parses. So " 3" gives 3, "2,0" gives 2, "04" gives 4, and "x"
                    // or an empty cell gives NaN.
                    QString t = QString::fromUtf8(cell).trimmed().replace(u',', u'.');
                    bool ok = false;
                    const double value = t.toDouble(&ok);
                    (k == 0 ? r.correct : r.difficulty) = ok ? value : qQNaN();
                    // Number cells are quoted only when they must be, e.g. "2,0" in a file
                    // delimited by commas.
                    cells.append(csvField(cell, delimiter, false));
                }
                // Lines end in LF or CR LF at random, so the reader must take either ending in the
                // same file, including after the last row.
                csv += cells.join(delimiter) + (random.bounded(2) ? "\r\n" : "\n");
                addQuestion(expected, row, r);
            }
            const ImportReport report = CsvFormat::read(csv);
            QVERIFY2(sameReport(report, expected), qPrintable(QString::fromUtf8(csv) + u'\n' +
                                                              report.refusedLines().join(u'\n')));
        }
    }

    void brokenQuotingStopsTheImport() {
        // The second row opens a quote that is never closed. The read stops incomplete, with its
        // last refusal on row 2.
        const ImportReport report = CsvFormat::read("a;b;c;d;e;1;1\r\n\"open;b;c;d;e;1;1\r\n");
        QVERIFY(!report.complete);
        QVERIFY(!report.allAccepted());
        QCOMPARE(report.refused.back().row, 2);
    }

    void largeFileReadsAsItsQuestions_data() { roundTripIsByteForByte_data(); }

    // Read back, a file of some blocks gives what each question gives on its
    // own, an odd number of questions included.
    void largeFileReadsAsItsQuestions() {
        QFETCH(int, format);
        QFETCH(char, delimiter);
        QList<QuestionRecord> list;
        // 401 copies of six questions plus one more make 2407, an odd count.
        for (int k = 0; k < 401; ++k)
            list += trickyList(false);
        list.append(trickyList(false).front());
        const QByteArray whole = QuestionFormat::write(Format(format), list, delimiter);
        // The expected questions come from reading one exported copy. Whatever a format changes in
        // a question changes in the same way there, so only reading across blocks is being tested.
        const QList<QuestionRecord> one =
            QuestionFormat::read(
                Format(format), QuestionFormat::write(Format(format), trickyList(false), delimiter),
                6)
                .questions;
        QList<QuestionRecord> expected;
        for (int k = 0; k < 401; ++k)
            expected += one;
        expected.append(one.front());
        // The file must be more than twice 64 KiB, or it would not reach the blocks the test is
        // about.
        QVERIFY(whole.size() > 2 * 64 * 1024);
        QCOMPARE(QuestionFormat::read(Format(format), whole, 6).questions, expected);
    }

    void aikenAndGiftRefusals_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("row");
        QTest::newRow("aiken three options")
            << int(Format::Aiken) << QByteArray("D?\nA. a\nB. b\nC. c\nANSWER: A\n")
            << "quattro possibilità" << 1;
        QTest::newRow("aiken no answer line")
            << int(Format::Aiken) << QByteArray("D?\nA. a\nB. b\nC. c\nD. d\n") << "ANSWER" << 1;
        QTest::newRow("aiken answer E")
            << int(Format::Aiken) << QByteArray("D?\nA. a\nB. b\nC. c\nD. d\nANSWER: E\n")
            << "da 1 a 4" << 1;
        QTest::newRow("gift two correct")
            << int(Format::Gift) << QByteArray("D? {=a =b ~c ~d}\n") << "una sola" << 1;
        QTest::newRow("gift true/false")
            << int(Format::Gift) << QByteArray("D? {T}\n") << "quattro risposte" << 1;
        QTest::newRow("gift no answers")
            << int(Format::Gift) << QByteArray("D?\n\nE? {=a ~b ~c ~d}\n") << "Mancano le risposte"
            << 1;
        QTest::newRow("gift difficulty 0")
            << int(Format::Gift) << QByteArray("// difficoltà: 0\nD? {=a ~b ~c ~d}\n")
            << "da 1 a 15" << 2;
    }

    void aikenAndGiftRefusals() {
        QFETCH(int, format);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QFETCH(int, row);
        // Only the first refusal is checked: its row and part of its reason.
        const ImportReport report = QuestionFormat::read(Format(format), text, 4);
        QVERIFY(!report.refused.isEmpty());
        QCOMPARE(report.refused[0].row, row);
        QVERIFY2(report.refused[0].reason.contains(reason), qPrintable(report.refused[0].reason));
    }

    // What other tools write: titles, same-line answers, indentation, feedback.
    void giftFromOtherTools() {
        // The text has a category line, a difficulty comment, a title, a feedback after #, answers
        // on separate indented lines, and escaped + and = signs.
        const ImportReport report = GiftFormat::read(
            "$CATEGORY: geografia\n\n"
            "// difficoltà: 8\n"
            "::Capitale:: Qual è la capitale d'Italia? {=Roma ~Milano ~Napoli#no ~Torino}\n\n"
            "Quanto fa 2\\+2\\=? {\n  ~3\n  =4\n  ~5\n  ~22\n}\n",
            2);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        // The title and the feedback are dropped, and the difficulty comment gives the first
        // question 8. The second, without such a comment, has 2, the value passed to read. "\\+"
        // keeps its backslash while "\\=" becomes "=".
        QCOMPARE(report.questions,
                 (QList<QuestionRecord>{q("Qual è la capitale d'Italia?",
                                          {"Roma", "Milano", "Napoli", "Torino"}, 1, 8),
                                        q("Quanto fa 2\\+2=?", {"3", "4", "5", "22"}, 2, 2)}));
        QCOMPARE(report.rows, (QList<qsizetype>{4, 6}));
    }

    void questionCheck() {
        const QString a28(28, 'x');
        // answers[1] is 27 x's and one double quote: 28 units as entered, stored as 29. The CR LF
        // in the question becomes one space.
        QuestionCheck::Result r = QuestionCheck::prepare(
            q("Una \"citazione\"\r\nsu due righe", {a28, a28.left(27) + '"', "c", "d"}, 4, 15));
        QVERIFY(r.accepted());
        // Counted as entered, stored with two apostrophes, as Salva does.
        QCOMPARE(r.record.question, "Una ''citazione'' su due righe");
        QCOMPARE(r.record.answers[1].size(), 29);

        // Quotes in a record that needs no other change.
        r = QuestionCheck::prepare(
            q("Una \"citazione\" lunga abbastanza", {"a \"b\"", "c", "d", "e"}, 1, 1));
        QVERIFY(r.accepted());
        QCOMPARE(r.record.question, "Una ''citazione'' lunga abbastanza");
        QCOMPARE(r.record.answers[0], "a ''b''");

        // Answers 1 and 4 have 29 units, correct 0 is below 1 and difficulty 16 is above 15. There
        // are four problems, listed as correct, difficulty, then the answers in order.
        r = QuestionCheck::prepare(q("d", {a28 + 'x', "b", "c", a28 + 'y'}, 0, 16));
        QCOMPARE(r.problems.size(), 4);
        QCOMPARE(r.problems[0].field, QuestionCheck::Field::Correct);
        QCOMPARE(r.problems[1].field, QuestionCheck::Field::Difficulty);
        QCOMPARE(r.problems[2].reason,
                 "La possibilità 1 è troppo lunga, non verrebbe visualizzata in modo corretto dal "
                 "gioco. Modificarla e riprovare.");
        QCOMPARE(r.problems[3].field, QuestionCheck::Field::Answer4);
    }

    void plainText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        const QString run = QStringLiteral("Una domanda lunga ");
        // The fast check accepts ASCII, accented letters and the euro sign. It turns down
        // controls, tabs, letters outside the code page, and U+0100, the first code past Latin-1.
        QTest::newRow("ascii") << run + QStringLiteral("~ fine") << true;
        QTest::newRow("accents and euro")
            << run + QStringLiteral("città, perché? 5 € – ok") << true;
        // Each fault in the middle of a long text and at its end.
        QTest::newRow("tab") << run + QStringLiteral("\t") + run << false;
        QTest::newRow("DEL") << run + QChar(0x7F) + run << false;
        QTest::newRow("DEL at the end") << run + QChar(0x7F) << false;
        QTest::newRow("unit separator") << run + QChar(0x1F) + run << false;
        QTest::newRow("C1 after an accent")
            << QStringLiteral("è") + run + QChar(0x85) + run << false;
        QTest::newRow("no code page") << run + QStringLiteral("\u03a9") + run << false;
        QTest::newRow("Latin-1 letters") << run + QStringLiteral("àèìòù ÿ ¡ ") + run << true;
        QTest::newRow("just past Latin-1") << run + QChar(0x100) + run << false;
    }

    // The fast check that lets clean texts skip the full checks.
    void plainText() {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        // A text is plain exactly when this data row says so. A false here sends the text through
        // the full checks.
        QCOMPARE(QuestionCheck::plainText(text), plain);
    }

    void joinLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("joined");
        const QString run = QStringLiteral("Una riga lunga ");
        QTest::newRow("none") << run + run << run + run;
        // CR LF counts as one break and gives one space, not two.
        QTest::newRow("CR LF inside")
            << run + QStringLiteral("\r\n") + run << run + QStringLiteral(" ") + run;
        // A break at the end becomes a trailing space. The text is not trimmed.
        QTest::newRow("LF at the end") << run + QStringLiteral("\n") << run + QStringLiteral(" ");
        QTest::newRow("lone CR") << run + QStringLiteral("\r") + run
                                 << run + QStringLiteral(" ") + run;
        QTest::newRow("U+2028") << run + QStringLiteral("\u2028") + run
                                << run + QStringLiteral(" ") + run;
        QTest::newRow("U+2029") << run + QStringLiteral("\u2029") + run
                                << run + QStringLiteral(" ") + run;
    }

    void joinLines() {
        QFETCH(QString, text);
        QFETCH(QString, joined);
        QCOMPARE(QuestionCheck::joinLines(text), joined);
    }

    // Each mark alone in the middle of a long text.
    void giftEscapesEveryMark() {
        const QString run = QStringLiteral("Una domanda lunga ");
        // Each of the seven marks gets a backslash in front, and unescaping gives back the exact
        // text.
        for (QChar mark : QStringLiteral("~=#{}:\\")) {
            const QString text = run + mark + run;
            QCOMPARE(GiftFormat::escape(text), run + QLatin1Char('\\') + mark + run);
            QCOMPARE(unescapeGift(GiftFormat::escape(text)), text);
        }
        // A text with no marks comes back unchanged.
        QCOMPARE(GiftFormat::escape(run + run), run + run);
        // What other tools write: a backslash before any other character, or
        // at the very end, is text; \n is a line break.
        const struct {
            const char16_t* escaped;
            const char16_t* text;
        } others[] = {{u"a\\", u"a\\"},
                      {u"\\", u"\\"},
                      {u"riga\\nnuova", u"riga\nnuova"},
                      {u"c:\\tmp\\\\x", u"c:\\tmp\\x"},
                      {u"\\q\\~lunga abbastanza per otto\\=", u"\\q~lunga abbastanza per otto="}};
        // A trailing backslash stays, and "\\n" becomes a line break. A doubled backslash gives
        // one backslash, while an escape such as "\\t" or "\\q" stays as written.
        for (const auto& [escaped, text] : others)
            QCOMPARE(unescapeGift(QStringView(escaped)), QString::fromUtf16(text));
    }

    void prizes() {
        QCOMPARE(Prizes::forLevel(1), "50 Euro");
        QCOMPARE(Prizes::forLevel(11), "35.000 Euro");
        QCOMPARE(Prizes::forLevel(15), "1.000.000 Euro");
        // Level 0 has no prize and returns an empty string.
        QCOMPARE(Prizes::forLevel(0), QString());
        // forText takes only the level's plain digits: "05" and " 5" give an empty string.
        QCOMPARE(Prizes::forText("14"), "300.000 Euro");
        QCOMPARE(Prizes::forText("05"), QString());
        QCOMPARE(Prizes::forText(" 5"), QString());
    }

    // The list is replaced in one step: whichever file step fails, it holds
    // the old list or the complete new one, and no scratch file is left.
    void appendIsAllOrNothing() {
        const QString path = m_dir.filePath("list.dom");
        const QList<QuestionRecord> added = TestLists::records(2, "Nuova");
        TestLists::writeList(path, TestLists::records(3));
        const QByteArray before = TestLists::bytes(path);
        // after is the list as writeList writes all five records. A successful append must give
        // these exact bytes.
        TestLists::writeList(path, TestLists::records(3) + added);
        const QByteArray after = TestLists::bytes(path);
        // Step k fails on each pass until a pass runs through without a failure. At that point
        // every step has been made to fail once.
        for (int k = 1;; ++k) {
            // The file goes back to the three-record list before each pass, so every pass starts
            // from the same bytes.
            TestLists::writeBytes(path, before);
            FailingFileOps failing(k);
            bool threw = false;
            {
                // The override holds only inside this block, so the checks below read the files
                // without failures.
                FileOpsOverride use(&failing);
                try {
                    ListChanges::appendQuestions(*m_scratch, path, added);
                } catch (const ListError&) {
                    threw = true;
                }
            }
            const QString context = QStringLiteral("step %1:\n").arg(k) + failing.log().join('\n');
            // A pass that threw must leave the old bytes, and a pass that did not must leave the
            // full new list. A half-written file matches neither.
            QVERIFY2(TestLists::bytes(path) == (threw ? before : after), qPrintable(context));
            // The scratch folder must be empty after each pass, whichever step failed.
            QVERIFY2(TestLists::files(m_scratch->path()).isEmpty(), qPrintable(context));
            if (!failing.failed()) {
                // A run that ends after three steps or fewer would not have tested replacing the
                // list in one step.
                QVERIFY(k > 3);
                break;
            }
        }
    }

    void appendToBrokenListChangesNothing() {
        const QString path = m_dir.filePath("broken.dom");
        // The file is enciphered like a list, but its one row has three fields, so it does not
        // read as a list.
        const QByteArray broken = TestLists::encipher("\"a\",\"b\",\"c\"\r\n");
        TestLists::writeBytes(path, broken);
        QVERIFY_THROWS_EXCEPTION(
            ListError, ListChanges::appendQuestions(*m_scratch, path, TestLists::records(1)));
        // After the refusal the file keeps its exact bytes.
        QCOMPARE(TestLists::bytes(path), broken);
    }

    // Appending nothing is refused: no empty list appears under a new name,
    // and an existing list keeps its bytes and gets no version.
    void appendOfNothingChangesNothing() {
        const QString fresh = m_dir.filePath("nessuna.dom");
        // An empty append is refused before any file is made under the new name.
        QVERIFY_THROWS_EXCEPTION(ListError, ListChanges::appendQuestions(*m_scratch, fresh, {}));
        QVERIFY(!QFileInfo::exists(fresh));
        const QString path = m_dir.filePath("tre.dom");
        TestLists::writeList(path, TestLists::records(3));
        const QByteArray before = TestLists::bytes(path);
        QVERIFY_THROWS_EXCEPTION(ListError, ListChanges::appendQuestions(*m_scratch, path, {}));
        QCOMPARE(TestLists::bytes(path), before);
        // The refused append to an existing list leaves no version file for tre.dom beside it.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(".quorvo-versioni/tre.dom")));
    }

private:
    // Shared by every test and data row for the whole run.
    QTemporaryDir m_dir;
    // Recreated by init before each test function and each data row.
    std::unique_ptr<ScratchDir> m_scratch;
};

// The test runs with a QCoreApplication and no GUI, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"

// Question files as spreadsheets and other people write them: CSV columns
// taken by their header names, rows that only look empty, the encodings of
// an imported file (shared by the CSV, Aiken and GIFT readers), and the CSV
// export that a spreadsheet keeps as text.
#include "CsvFormat.h"
#include "CsvRows.h"
#include "ImportReport.h"
#include "QuestionFormat.h"
#include "TestLists.h"

#include <QRandomGenerator>
#include <QTest>

#include <csv.h>

using QuestionFormat::Format;

// Registers QuestionRecord as a metatype so it can be a column of the data-driven tests below:
// QTest::addColumn and QFETCH need this to store and fetch it by type.
Q_DECLARE_METATYPE(QuestionRecord)

namespace {

using TestLists::q;

// text in UTF-16 after its byte order mark.
QByteArray utf16(const QString& text, bool bigEndian) {
    // The byte order mark comes first: FE FF for big-endian, FF FE for little-endian. Each 16-bit
    // code unit then follows in that order. For example, "è" (U+00E8) becomes 00 E8 big-endian and
    // E8 00 little-endian. The code works on QString code units, not code points, so a lone
    // surrogate goes out unchanged. The lone-surrogate refusal test depends on that.
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // Splits each 16-bit unit into its high byte and its low byte.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// The header line the CSV export writes right after its UTF-8 BOM, as exportQuotesEveryText checks
// byte for byte. It is semicolon-separated and ends in CR LF. The refusal tests use it as the
// first row.
const QByteArray OurHeader = "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                             "Risposta corretta;Difficoltà\r\n";

// The column names a report lists for a file whose header has these names. The report lists
// columns in this order whatever their order in the file: in the swapped-columns case below, the
// file puts Difficoltà before Risposta corretta and the expected list is still this one.
const QStringList OurColumns{"Domanda",       "Possibilità 1",     "Possibilità 2", "Possibilità 3",
                             "Possibilità 4", "Risposta corretta", "Difficoltà"};

// What a reader handed over: each field, then "|" at the end of each row,
// then "!" if it stopped at a broken rule.
struct Events {
    // Fields and the "|" and "!" markers, in the order the parser delivered them.
    QByteArrayList list;
    // A libcsv field callback gets the field's bytes, their length and the user pointer passed to
    // csv_parse. The QByteArray constructor copies the bytes into the list.
    static void field(void* data, size_t length, void* self) {
        static_cast<Events*>(self)->list.append(
            QByteArray(static_cast<const char*>(data), qsizetype(length)));
    }
    // The int argument is ignored, so a row ended by CR, LF or the end of input gives the same
    // "|".
    static void row(int, void* self) { static_cast<Events*>(self)->list.append("|"); }
};

// A space function that calls no byte a space. With it, libcsv trims no spaces or tabs around
// fields, so " a" keeps its leading space.
int neverSpace(unsigned char) {
    return 0;
}

// libcsv read strictly, nothing a space to it: the reference for CsvRows.
QByteArrayList libcsvEvents(const QByteArray& text, char delimiter) {
    Events events;
    csv_parser parser;
    // CSV_STRICT makes libcsv report badly placed quotes as errors. CSV_STRICT_FINI makes csv_fini
    // fail on a quoted field left open at the end. If init fails, nothing could be compared, so
    // the run stops.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        qFatal("csv_init");
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&parser, neverSpace);
    // csv_parse returns how many bytes it consumed, which is fewer than the size once it hits an
    // error. Only when every byte went through is csv_fini called, thanks to the short-circuit; it
    // flushes the last field and row. The events delivered before a failure stay in the list, so
    // the comparison also checks how far reading got.
    const bool ok = csv_parse(&parser, text.data(), size_t(text.size()), Events::field, Events::row,
                              &events) == size_t(text.size()) &&
                    csv_fini(&parser, Events::field, Events::row, &events) == 0;
    // Frees the parser's buffers whether or not the parse succeeded.
    csv_free(&parser);
    // The "!" goes after the events already delivered, so both readers must stop at the same
    // place, not merely both fail.
    if (!ok)
        events.list.append("!");
    return events.list;
}

// Produces the same kind of event list from CsvRows::read. Each field view is copied into an owned
// QByteArray, and each row end adds "|".
QByteArrayList csvRowsEvents(const QByteArray& text, char delimiter) {
    QByteArrayList list;
    const CsvRows::Result result = CsvRows::read(
        text, delimiter, [&list](QByteArrayView field) { list.append(field.toByteArray()); },
        [&list] { list.append("|"); });
    if (!result.ok)
        list.append("!");
    return list;
}

} // namespace

class TestExchangeCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows of random texts made of the bytes that matter to CSV, read by
    // our reader and by libcsv: the same fields and rows, stopping at the
    // same broken rule.
    void rowsMatchAPlainReference() {
        // A fixed seed, so a failing text comes back on every run.
        QRandomGenerator random(20261213);
        // The quote appears twice, so it is drawn 2 times in 11. 0xC3 is a lone non-ASCII byte,
        // there to check that bytes outside ASCII pass through as field content.
        const char alphabet[] = {'a', 'b', ' ', '\t', ';', ',', '"', '"', '\r', '\n', '\xC3'};
        for (int k = 0; k < 20000; ++k) {
            QByteArray text;
            // Sizes run from 0 to 39, since the upper bound is exclusive, so the empty text is
            // tried too.
            const int size = random.bounded(0, 40);
            for (int i = 0; i < size; ++i)
                text += alphabet[random.bounded(int(sizeof alphabet))];
            // Each text is read with each of the three delimiters. The other two delimiter
            // characters are then ordinary bytes.
            for (const char delimiter : {';', ',', '\t'}) {
                const QByteArrayList expected = libcsvEvents(text, delimiter);
                const QByteArrayList actual = csvRowsEvents(text, delimiter);
                // Text and events are percent-encoded so that CR, LF, tabs and 0xC3 can be seen in
                // the failure message.
                if (actual != expected)
                    QFAIL(qPrintable(QString("%1 (delimiter %2): %3 instead of %4")
                                         .arg(QString(text.toPercentEncoding()))
                                         .arg(int(delimiter))
                                         .arg(QString(actual.join(" ").toPercentEncoding()),
                                              QString(expected.join(" ").toPercentEncoding()))));
            }
        }
    }

    // Each row gives the file's bytes and the question every accepted row must yield. It also
    // gives the row numbers the report gives those questions, the encoding name, the header names
    // as reported (empty when there is no header) and the count of blank rows skipped.
    void readsWhatItShould_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QuestionRecord>("question");
        QTest::addColumn<QList<qsizetype>>("rows");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("blank");

        // q takes the text, the four answers, the correct answer's number and the difficulty: here
        // Leonardo (1) is correct, at difficulty 3.
        const QuestionRecord gioconda = q(
            "Chi dipinse la Gioconda?", {"Leonardo", "Raffaello", "Michelangelo", "Tiziano"}, 1, 3);
        // In this file the row ends "3;1", yet the expected record has correct answer 1 and
        // difficulty 3, so columns are matched by header name, not by position. The header is row
        // 1, so the question is row 2.
        QTest::newRow("difficulty before the correct answer")
            << QByteArray(
                   "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                   "Difficoltà;Risposta corretta\r\n"
                   "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;3;1\r\n")
            << gioconda << QList<qsizetype>{2} << "UTF-8" << OurColumns << 0;
        // The header uses English names in other cases and spacing, "ANSWER1" with no space and "
        // answer2 " with spaces around it, and commas. The expected columns keep each name's
        // spelling but come in the usual order, with " answer2 " trimmed.
        QTest::newRow("english, any order, case and spacing")
            << QByteArray("\xEF\xBB\xBF"
                          "DIFFICULTY,answer 4,Answer 3, answer2 ,ANSWER1,correct,Question\n"
                          "3,Tiziano,Michelangelo,Raffaello,Leonardo,1,Chi dipinse la Gioconda?\n")
            << gioconda << QList<qsizetype>{2} << "UTF-8 con BOM"
            << QStringList{"Question", "ANSWER1", "answer2",   "Answer 3",
                           "answer 4", "correct", "DIFFICULTY"}
            << 0;
        // The answers are named by letters A to D, "Difficolta'" uses an apostrophe in place of
        // the accent, and "Risposta esatta" stands for the correct answer.
        QTest::newRow("letters, no accents")
            << QByteArray(
                   "domanda;Risposta A;risposta b;RISPOSTA C;Risposta D;Risposta esatta;"
                   "Difficolta'\r\n"
                   "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;1;3\r\n")
            << gioconda << QList<qsizetype>{2} << "UTF-8"
            << QStringList{"domanda",    "Risposta A",      "risposta b", "RISPOSTA C",
                           "Risposta D", "Risposta esatta", "Difficolta'"}
            << 0;
        // Without a header the first row is data, so the question is row 1 and readsWhatItShould
        // expects headerSkipped to be false.
        QTest::newRow("no header: by position")
            << QByteArray(
                   "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;1;3\r\n")
            << gioconda << QList<qsizetype>{1} << "UTF-8" << QStringList() << 0;
        // As a spreadsheet writes rows that look empty, and pads rows at the right.
        QTest::newRow("blank rows skipped and counted")
            << QByteArray(
                   "\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
                   "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                   "Risposta corretta;Difficoltà;;\r\n"
                   "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;1;3;;\r\n"
                   ";;;;;;\r\n"
                   "\r\n"
                   "\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
                   "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;1;3\r\n")
            << gioconda << QList<qsizetype>{3, 6} << "UTF-8" << OurColumns << 3;

        // Excel's "Unicode text": UTF-16LE with a byte order mark, tabs.
        const QString unicodeText =
            "Domanda\tPossibilità 1\tPossibilità 2\tPossibilità 3\tPossibilità 4\t"
            "Risposta corretta\tDifficoltà\r\n"
            "\"Perché \"\"così\"\"?\"\tè\t€ 1\tb\tc\t2\t5\r\n";
        // The file's doubled quotes ("" inside a quoted field) give a quote character, and the
        // expected text shows it turned into two apostrophes. "€" lies outside Latin-1, so only a
        // real UTF-16 reading gives it.
        const QuestionRecord perche = q("Perché ''così''?", {"è", "€ 1", "b", "c"}, 2, 5);
        QTest::newRow("UTF-16LE with BOM, tabs")
            << utf16(unicodeText, false) << perche << QList<qsizetype>{2} << "UTF-16LE con BOM"
            << OurColumns << 0;
        QTest::newRow("UTF-16BE with BOM")
            << utf16(unicodeText, true) << perche << QList<qsizetype>{2} << "UTF-16BE con BOM"
            << OurColumns << 0;
        // No header and no BOM. Bytes 0x80 and 0x85 are € and … only in Windows-1252, not in
        // Latin-1, so the expected text shows which decoder was used.
        QTest::newRow("Windows-1252")
            << QByteArray("Perch\xE9 \x80?;Citt\xE0\x85;s\xEC;b;c;3;4\r\n")
            << q("Perché €?", {"Città…", "sì", "b", "c"}, 3, 4) << QList<qsizetype>{1}
            << "Windows-1252" << QStringList() << 0;
    }

    void readsWhatItShould() {
        QFETCH(QByteArray, file);
        QFETCH(QuestionRecord, question);
        QFETCH(QList<qsizetype>, rows);
        QFETCH(QString, encoding);
        QFETCH(QStringList, columns);
        QFETCH(int, blank);
        // The whole file goes to CsvFormat::read in one call, which detects the encoding and the
        // delimiter.
        const ImportReport report = CsvFormat::read(file);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        // Every accepted row holds the same question, so the expected list is rows.size() copies
        // of it.
        QCOMPARE(report.questions, QList<QuestionRecord>(rows.size(), question));
        // Row numbers count CSV rows, not lines. In the blank-rows case the bare "\r\n" gets no
        // number, so the seven lines number as: 1 blank, 2 header, 3 question, 4 and 5 blank, 6
        // question. That is why the expected rows are {3, 6}.
        QCOMPARE(report.rows, rows);
        QCOMPARE(report.encoding, encoding);
        QCOMPARE(report.columns, columns);
        // A header is reported as skipped exactly when column names were listed.
        QCOMPARE(report.headerSkipped, !columns.isEmpty());
        QCOMPARE(report.blankRowsSkipped, blank);
    }

    // Each row gives a file refused as a whole, the row number named in its single refusal, and
    // parts the reason must contain.
    void refusesTheWholeFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("says");

        const QByteArray row =
            "Chi dipinse la Gioconda?;Leonardo;Raffaello;Michelangelo;Tiziano;1;3\r\n";
        // chopped(2) removes the row's CR LF so that ";x" can fill the extra column before the
        // line end. The header is row 1, the row the refusal names.
        QTest::newRow("unknown column")
            << QByteArray("Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                          "Risposta corretta;Difficoltà;Note\r\n") +
                   row.chopped(2) + ";x\r\n"
            << 1 << QStringList{"colonna sconosciuta «Note»"};
        // English "Correct" is accepted next to the lettered answer names; only the difficulty
        // column is missing.
        QTest::newRow("missing column")
            << QByteArray("Domanda;Risposta A;Risposta B;Risposta C;Risposta D;Correct\r\n"
                          "Chi?;a;b;c;d;1\r\n")
            << 1 << QStringList{"manca la colonna «Difficoltà»"};
        // Two unknown and two missing columns give the plural wording. Missing columns are named
        // by their Italian names even though the file is in English. The third answer is missing
        // because the file has answers 1, 2 and 4.
        QTest::newRow("unknown and missing")
            << QByteArray("Question,Answer 1,Answer 2,Answer 4,Correct,Level of pain,Notes\n"
                          "Chi?,a,b,d,1,3,x\n")
            << 1
            << QStringList{"colonne sconosciute «Level of pain», «Notes»",
                           "mancano le colonne «Possibilità 3», «Difficoltà»"};
        QTest::newRow("repeated column")
            << QByteArray("Domanda;Domanda;Possibilità 1;Possibilità 2;Possibilità 3;"
                          "Possibilità 4;Risposta corretta;Difficoltà\r\n")
            << 1 << QStringList{"colonna ripetuta «Domanda»"};

        // The row that breaks the encoding of the rest is named; nothing is read.
        QTest::newRow("a Windows-1252 row in UTF-8")
            << OurHeader + "Città?;a;b;c;d;1;1\r\nPerch\xE9?;a;b;c;d;1;1\r\nPiù?;a;b;c;d;1;1\r\n"
            << 3 << QStringList{"non è in UTF-8"};
        // Rows 1 and 2 are Windows-1252 (bytes E0, E9, E8), so row 3, "Più" in UTF-8, is the one
        // named, and the reason names both encodings. In the case before, rows 1 and 2 are valid
        // UTF-8 and row 3's lone E9 is named.
        QTest::newRow("a UTF-8 row in Windows-1252")
            << QByteArray("Citt\xE0?;a;b;c;d;1;1\r\nPerch\xE9?;\xE8;b;c;d;1;1\r\n"
                          "Più?;a;b;c;d;1;1\r\n")
            << 3 << QStringList{"è in UTF-8", "Windows-1252"};
        // The first question's quoted field spans two lines and an empty line follows. The bad
        // question is on the fifth line of the file, yet the refusal names row 3.
        QTest::newRow("rows counted as rows, not lines")
            << OurHeader + "\"Su due\r\nrighe, è?\";a;b;c;d;1;1\r\n\r\nPerch\xE9?;a;b;c;d;1;1\r\n"
            << 3 << QStringList{"non è in UTF-8"};
        // With a UTF-8 BOM, row 3's lone 0xE0 is refused rather than the whole file being read as
        // Windows-1252, and the reason mentions the BOM.
        QTest::newRow("UTF-8 BOM, then an invalid byte")
            << "\xEF\xBB\xBF" + OurHeader + "Uno;a;b;c;d;1;1\r\nCitt\xE0;a;b;c;d;1;1\r\n"
            << 3 << QStringList{"non è in UTF-8", "(BOM)"};
        // A lone low surrogate, 0xDC00, written as it is by utf16. There is no header, so the bad
        // row is row 2.
        QTest::newRow("UTF-16 with a lone surrogate")
            << utf16("Uno\ta\tb\tc\td\t1\t1\r\nDue" + QString(QChar(0xDC00)) + "\ta\tb\tc\td\t1\t1",
                     false)
            << 2 << QStringList{"UTF-16"};
        // The extra 'x' leaves an odd number of bytes after the BOM, so the last code unit is only
        // half there. The refusal names row 2, the last row reached.
        QTest::newRow("UTF-16 cut in half") << utf16("Uno\ta\tb\tc\td\t1\t1\r\nDue", false) + 'x'
                                            << 2 << QStringList{"UTF-16", "a metà"};
    }

    void refusesTheWholeFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, row);
        QFETCH(QStringList, says);
        const ImportReport report = CsvFormat::read(file);
        QVERIFY(!report.complete);
        QVERIFY(report.questions.isEmpty());
        QCOMPARE(report.questionsRead, 0);
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(report.refused[0].row, row);
        // An empty field marks a refusal of the whole row rather than of one field.
        QVERIFY(report.refused[0].field.isEmpty());
        const QString reason = report.refused[0].reason;
        for (const QString& part : says)
            QVERIFY2(reason.contains(part), qPrintable(reason));
        // The reason must hold no U+FFFD. Any text quoted from the file must not have been decoded
        // with replacement characters.
        QVERIFY2(!reason.contains(QChar::ReplacementCharacter), qPrintable(reason));
    }

    // The same detection in the Aiken and GIFT readers, their rows being lines.
    void otherReadersShareTheEncodings_data() {
        // The format is stored as an int and turned back into Format in the test.
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("refusedRow"); // 0: the question is read

        const QString aiken = "Chi è?\r\nA. a\r\nB. b\r\nC. c\r\nD. d\r\nANSWER: B\r\n";
        QTest::newRow("aiken UTF-16LE")
            << int(Format::Aiken) << utf16(aiken, false) << "UTF-16LE con BOM" << 0;
        QTest::newRow("aiken UTF-8 BOM, then Windows-1252")
            << int(Format::Aiken)
            << "\xEF\xBB\xBF" + aiken.toUtf8() +
                   "\r\nCitt\xE0?\r\nA. a\r\nB. b\r\nC. c\r\nD. d\r\n"
                   "ANSWER: A\r\n"
            << "UTF-8 con BOM" << 8;
        // The "// difficoltà: 3" comment gives the question its difficulty; the literal holds
        // UTF-8 bytes, as QString::fromUtf8 below relies on.
        const QByteArray gift = "// difficoltà: 3\nCittà?\n{\n=a\n~b\n~c\n~d\n}\n\n";
        QTest::newRow("gift UTF-16BE")
            << int(Format::Gift) << utf16(QString::fromUtf8(gift), true) << "UTF-16BE con BOM" << 0;
        QTest::newRow("gift Windows-1252")
            << int(Format::Gift)
            << QByteArray("// difficolt\xE0: 3\nCitt\xE0?\n{\n=a\n~b\n~c\n~d\n}\n")
            << "Windows-1252" << 0;
        // With CR line ends the lines run: 1 comment, 2 question, 3 to 8 the braces and answers, 9
        // empty, 10 "Perché?" in Windows-1252, the row named. Encoding names both encodings as
        // mixed.
        QTest::newRow("gift mixed, lines ended by CR")
            << int(Format::Gift)
            << QByteArray(gift).replace('\n', '\r') + "Perch\xE9?\r{\r=a\r~b\r~c\r~d\r}\r"
            << "UTF-8 e Windows-1252 mescolati" << 10;
    }

    void otherReadersShareTheEncodings() {
        QFETCH(int, format);
        QFETCH(QByteArray, file);
        QFETCH(QString, encoding);
        QFETCH(int, refusedRow);
        // The third argument is the difficulty given to questions that have none of their own;
        // giftMissingDifficulty shows that 0 gives none.
        const ImportReport report = QuestionFormat::read(Format(format), file, 3);
        QCOMPARE(report.encoding, encoding);
        if (refusedRow == 0) {
            QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
            QCOMPARE(report.questions.size(), 1);
            // The accented start of the first question shows it was decoded in the expected
            // encoding.
            QVERIFY(report.questions[0].question.startsWith(format == int(Format::Aiken)
                                                                ? QStringLiteral("Chi è?")
                                                                : QStringLiteral("Città?")));
            return;
        }
        QVERIFY(!report.complete);
        QVERIFY(report.questions.isEmpty());
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(report.refused[0].row, refusedRow);
    }

    // Each text names its own row; the empty text checks that an empty field is still written in
    // quotes.
    void exportQuotesEveryText_data() {
        QTest::addColumn<QString>("text");
        // What a spreadsheet would otherwise take for a number, a date, a
        // percentage, a truth value or a formula.
        for (const char* text : {"007", "1/2", "1e5", "+39", "50%", "TRUE", "-2", "=SUM(A1)",
                                 "=HYPERLINK('x')", "@A1"})
            QTest::newRow(text) << QString::fromUtf8(text);
        QTest::newRow("empty") << QString("");
    }

    // Every text in quotes; read back, the same questions, and written again,
    // the same bytes.
    void exportQuotesEveryText() {
        QFETCH(QString, text);
        const QList<QuestionRecord> list{
            q("Quanto fa " + text + "?", {text, "Città; sì", " due ", "l'altra"}, 3, 12)};
        const QByteArray csv = QuestionFormat::write(Format::Csv, list);
        const QByteArray field = '"' + text.toUtf8() + '"';
        // Every text field is in quotes, including those with spaces and the delimiter. The
        // correct answer's number and the difficulty, 3 and 12, are written bare, and the row ends
        // in CR LF.
        QCOMPARE(csv, "\xEF\xBB\xBF" + OurHeader + "\"Quanto fa " + text.toUtf8() + "?\";" + field +
                          ";\"Città; sì\";\" due \";\"l'altra\";3;12\r\n");
        const ImportReport report = QuestionFormat::read(Format::Csv, csv);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(report.questions, list);
        // Writing the read-back list again must give the same bytes, so nothing changes across a
        // round trip.
        QCOMPARE(QuestionFormat::write(Format::Csv, report.questions), csv);
    }
};

QTEST_GUILESS_MAIN(TestExchangeCsv)
#include "test_exchange_csv.moc"

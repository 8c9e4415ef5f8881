// quorvo-lists run as a program: exit codes, messages, and that a refused
// command leaves the list as it was.
#include "CsvFormat.h"
#include "ListFile.h"
#include "ListLock.h"
#include "QuestionFormat.h"
#include "TestLists.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

#include "ListText.h"
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one program run. exitCode stays -1 when the run timed out or did not exit
// normally; out and err are the two streams decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // standard output as written (a BOM included)
};

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    Run run(const QStringList& args, const QByteArray& input = {},
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setProcessEnvironment(env);
        // Relative names such as "list.dom" resolve inside the test's temporary folder.
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(QUORVO_LISTS_BINARY), args);
        // The input is written before the channel is closed, so a command that reads standard
        // input gets all of it and then end of file; an empty input gives end of file at once.
        p.write(input);
        p.closeWriteChannel();
        // Thirty seconds; on timeout the default Run, with exit code -1, fails the caller's
        // comparison.
        if (!p.waitForFinished(30000))
            return {};
        const QByteArray out = p.readAllStandardOutput();
        // A crash reports -1 instead of an exit code, so a crash can never pass for a real exit
        // status.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(out),
                QString::fromUtf8(p.readAllStandardError()), out};
    }

    // Both overloads map a name into the temporary folder, so no test touches the runner's working
    // directory.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A list file, whether it is there, and the versions kept beside it.
    struct ListState {
        bool exists = false;
        QByteArray bytes;
        QStringList versions;
        bool operator==(const ListState&) const = default;
    };
    ListState stateOf(const QString& name) const {
        const bool exists = QFileInfo::exists(path(name));
        // A missing list has exists false and empty bytes, so a missing list and an empty file
        // stay distinct. The versions folder ".quorvo-versioni/<name>" gives an empty list when it
        // is not there.
        return {exists, exists ? TestLists::bytes(path(name)) : QByteArray(),
                QDir(path(".quorvo-versioni/" + name)).entryList(QDir::Files)};
    }
    // Nothing of a change is left: the list as it was (or still absent), no
    // new version, no lock.
    void verifyUntouched(const QString& name, const ListState& before) {
        const ListState after = stateOf(name);
        QCOMPARE(after.exists, before.exists);
        QCOMPARE(after.bytes, before.bytes);
        QCOMPARE(after.versions, before.versions);
        // This is the name the unreadable-lock test writes as a lock. A change that left it behind
        // would make later changes be refused.
        QVERIFY(!QFileInfo::exists(path(".~lock." + name + "#")));
    }

private Q_SLOTS:
    void init() {
        // m_dir lasts for the whole test object, so init rewrites these three files before every
        // test function and undoes what the previous test changed.
        QVERIFY(m_dir.isValid());
        // Four valid questions, "Domanda 1" to "Domanda 4", with levels 1 to 4.
        TestLists::writeList(path("list.dom"), TestLists::records(4));
        // A three-field row, enciphered, which the program must refuse as an invalid list.
        TestLists::writeBytes(path("broken.dom"), TestLists::encipher("\"a\",\"b\",\"c\"\r\n"));
        // Row 1 is valid (question "d"); row 2 has correct answer 7 and is refused, so
        // --skip-invalid imports only "d".
        TestLists::writeBytes(path("bad.csv"), "d;a;b;c;d;1;1\r\nd2;a;b;c;d;7;1\r\n");
    }

    void usageAndFileErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << 2 << "manca il comando";
        QTest::newRow("unknown command")
            << QStringList{"sort", "list.dom"} << 2 << "comando sconosciuto «sort»";
        QTest::newRow("unknown option")
            << QStringList{"export", "--zip", "list.dom"} << 2 << "opzione sconosciuta «zip»";
        QTest::newRow("option of another command")
            << QStringList{"check", "--skip-invalid", "list.dom"} << 2
            << "--skip-invalid non vale per il comando check";
        QTest::newRow("missing argument")
            << QStringList{"merge", "list.dom"} << 2 << "merge vuole LISTA.dom e ALTRA.dom";
        QTest::newRow("bad format")
            << QStringList{"export", "--format", "xls", "list.dom"} << 2 << "formato sconosciuto";
        QTest::newRow("bad delimiter") << QStringList{"export", "--delimiter", "|", "list.dom"} << 2
                                       << "separatore sconosciuto «|»";
        // in.txt does not exist, yet the missing --difficulty is what gets reported: option checks
        // come before the input file is opened.
        QTest::newRow("aiken needs a difficulty")
            << QStringList{"import", "in.txt", "list.dom"} << 2 << "--difficulty N";
        QTest::newRow("difficulty out of range")
            << QStringList{"import", "--difficulty", "16", "bad.csv", "list.dom"} << 2
            << "--difficulty vuole un numero da 1 a 15";
        QTest::newRow("missing list")
            << QStringList{"check", "none.dom"} << 2 << "Il file «none.dom» non esiste";
        QTest::newRow("missing input") << QStringList{"import", "none.csv", "list.dom"} << 2
                                       << "Il file «none.csv» non esiste";
        QTest::newRow("dry run of another command")
            << QStringList{"merge", "--dry-run", "list.dom", "list.dom"} << 2
            << "--dry-run non vale per il comando merge";
        // "./list.dom" names the list under another spelling; it must still be recognised as the
        // list.
        QTest::newRow("report over the list")
            << QStringList{"import", "--report", "./list.dom", "bad.csv", "list.dom"} << 2
            << "--report vuole un file diverso da INGRESSO e dalla lista";
        // Here the report file is the input file itself.
        QTest::newRow("report over the input")
            << QStringList{"import", "--report", "bad.csv", "--skip-invalid", "bad.csv", "list.dom"}
            << 2 << "--report vuole un file diverso";
        QTest::newRow("broken list")
            << QStringList{"stats", "broken.dom"} << 2 << "La lista non è valida";
        QTest::newRow("balance of two lists")
            << QStringList{"balance", "list.dom", "list.dom"} << 2 << "balance vuole LISTA.dom.";
        QTest::newRow("balance with a report")
            << QStringList{"balance", "--report", "r.csv", "list.dom"} << 2
            << "--report non vale per il comando balance";
        QTest::newRow("balance of a broken list")
            << QStringList{"balance", "broken.dom"} << 2 << "La lista non è valida";
        // The second list is read and checked too, not only the first.
        QTest::newRow("merge with a broken list")
            << QStringList{"merge", "list.dom", "broken.dom"} << 2 << "La lista non è valida";
    }

    void usageAndFileErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Every row must leave list.dom byte for byte as init wrote it and must print nothing on
        // standard output.
        const QByteArray before = TestLists::bytes(path("list.dom"));
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(TestLists::bytes(path("list.dom")), before);
    }

    void helpAndVersion() {
        Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        // Help lists each command as two spaces, the name and a space; manualCoversTheHelp relies
        // on the same layout.
        for (const char* command : {"export", "import", "dedupe", "merge", "check", "stats"})
            QVERIFY2(r.out.contains(QStringLiteral("  %1 ").arg(QLatin1String(command))), command);
        // Help must name both spreadsheet formats by their extension.
        QVERIFY(r.out.contains(".xlsx") && r.out.contains(".ods"));
        r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, "quorvo-lists 4.0\n");
    }

    // The manual page names every command and option that --help lists.
    void manualCoversTheHelp() {
        QFile file(QStringLiteral(QUORVO_LISTS_MANUAL));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The manual writes hyphens as the roff escape "\-"; turning them back into "-" lets
        // options match as help prints them.
        const QString manual = QString::fromUtf8(file.readAll()).replace("\\-", "-");
        const QString help = run({"--help"}).out;
        // Group 1 catches a command at the start of a line indented by two spaces; group 2 catches
        // any --option anywhere in the help.
        QRegularExpression word("(?:^  ([a-z]+) )|(--[a-z-]+)",
                                QRegularExpression::MultilineOption);
        int found = 0;
        for (auto it = word.globalMatch(help); it.hasNext(); ++found) {
            const QRegularExpressionMatch m = it.next();
            // Commands are looked up as ".B name", the roff bold macro; options are looked up as
            // plain text.
            const QString name = m.captured(1).isEmpty() ? m.captured(2) : ".B " + m.captured(1);
            QVERIFY2(manual.contains(name), qPrintable(name));
        }
        // found goes up once per match, through the loop's increment. Requiring at least 14 stops
        // the check from passing with no matches if the help layout ever stops matching the
        // pattern.
        QVERIFY(found >= 14);
        for (const char* section : {".SH COLONNE", ".SH CODIFICHE", ".SH GIFT", ".SH AIKEN",
                                    ".SH \"STATO DI USCITA\"", "Windows-1252", ".xlsx", ".ods"})
            QVERIFY2(manual.contains(QLatin1String(section)), section);
    }

    // Nothing to import is refused like a refused row: exit 1, said, and no
    // list created or changed, not even an empty list under the new name.
    void nothingToImportIsRefused_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("message");
        const QString none = "non contiene domande da importare";
        QTest::newRow("0-byte csv, new list")
            << "vuoto.csv" << QByteArray("") << QStringList{} << "nuova.dom" << none;
        QTest::newRow("0-byte csv, existing list")
            << "vuoto.csv" << QByteArray("") << QStringList{} << "list.dom" << none;
        QTest::newRow("0-byte txt") << "vuoto.txt" << QByteArray("")
                                    << QStringList{"--difficulty", "3"} << "nuova.dom" << none;
        QTest::newRow("0-byte gift")
            << "vuoto.gift" << QByteArray("") << QStringList{} << "nuova.dom" << none;
        // A header row alone counts as no questions, not as one refused row.
        QTest::newRow("csv header alone")
            << "intestazione.csv"
            << QByteArray("Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                          "Risposta corretta;Difficoltà\r\n")
            << QStringList{} << "nuova.dom" << none;
        QTest::newRow("gift of a comment alone")
            << "commento.gift" << QByteArray("// nulla\n") << QStringList{} << "list.dom" << none;
        // Both rows are invalid (correct 7, difficulty 99): skipping them leaves nothing, and that
        // case has its own message.
        QTest::newRow("nothing valid, skip-invalid, existing list")
            << "sbagliate.csv" << QByteArray("d;a;b;c;d;7;1\r\ne;a;b;c;d;1;99\r\n")
            << QStringList{"--skip-invalid"} << "list.dom"
            << "Nessuna domanda valida da importare";
        QTest::newRow("nothing valid, skip-invalid, new list")
            << "sbagliate.csv" << QByteArray("d;a;b;c;d;7;1\r\n") << QStringList{"--skip-invalid"}
            << "nuova.dom"
            << "Nessuna domanda valida da importare";
        // --dry-run does not turn this refusal into success: the exit code is still 1.
        QTest::newRow("0-byte csv, dry run")
            << "vuoto.csv" << QByteArray("") << QStringList{"--dry-run"} << "nuova.dom" << none;
    }

    void nothingToImportIsRefused() {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, list);
        QFETCH(QString, message);
        TestLists::writeBytes(path(input), bytes);
        // nuova.dom is removed first, so the "new list" rows really start without it; an earlier
        // row or test may have created it.
        QFile::remove(path("nuova.dom"));
        const ListState before = stateOf(list);
        const Run r = run(QStringList{"import"} + options + QStringList{input, list});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The closing sentence depends on whether the list existed: "non è stata modificata" for
        // an existing list, "non è stata creata" for a new one.
        QVERIFY2(r.err.contains(before.exists ? "non è stata modificata" : "non è stata creata"),
                 qPrintable(r.err));
        verifyUntouched(list, before);
    }

    // --dry-run reads and checks as the import does and ends with the exit
    // code the import would give, but writes nothing.
    void dryRunWritesNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // due.csv has two valid rows and list.dom four, so the list would hold 6.
        QTest::newRow("all accepted")
            << QStringList{"due.csv", "list.dom"} << 0
            << "Prova: sarebbero importate 2 domande nella lista «list.dom», che ne conterrebbe 6.";
        QTest::newRow("into a new list") << QStringList{"due.csv", "nuova.dom"} << 0
                                         << "sarebbero importate 2 domande nella lista «nuova.dom» "
                                            "(nuova), che ne conterrebbe 2";
        QTest::newRow("a row refused")
            << QStringList{"bad.csv", "list.dom"} << 1 << "Importazione rifiutata";
        // From bad.csv one row is skipped and one imported: 4 + 1 = 5.
        QTest::newRow("a row skipped")
            << QStringList{"--skip-invalid", "bad.csv", "list.dom"} << 0
            << "Prova: sarebbe importata 1 domanda nella lista «list.dom», che ne conterrebbe 5.";
        // A broken target list is a file error, exit 2, even in a dry run.
        QTest::newRow("broken list")
            << QStringList{"due.csv", "broken.dom"} << 2 << "La lista non è valida";
    }

    void dryRunWritesNothing() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Two valid rows, with correct answers 1 and 2 at levels 1 and 2.
        TestLists::writeBytes(path("due.csv"), "Prima?;a;b;c;d;1;1\r\nSeconda?;a;b;c;d;2;2\r\n");
        QFile::remove(path("nuova.dom"));
        // The list is always the last argument of each row.
        const QString list = args.last();
        const ListState before = stateOf(list);
        const Run r = run(QStringList{"import", "--dry-run"} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The list is checked before the real import below, which may change it; init restores it
        // for the next row.
        verifyUntouched(list, before);
        // The import itself ends the same way.
        QCOMPARE(run(QStringList{"import"} + args).exitCode, exitCode);
    }

    // --report writes the refused rows as CSV, with or without --dry-run,
    // whether the import then goes ahead or not.
    void reportListsRefusedRows_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("refusedRows");
        QTest::addColumn<int>("listSize");
        QTest::newRow("import refused")
            << QStringList{"--report", "rifiutate.csv", "bad.csv", "list.dom"} << 1 << 1 << 4;
        QTest::newRow("dry run") << QStringList{"--dry-run", "--report", "rifiutate.csv", "bad.csv",
                                                "list.dom"}
                                 << 1 << 1 << 4;
        QTest::newRow("skip-invalid imports the rest")
            << QStringList{"--skip-invalid", "--report", "rifiutate.csv", "bad.csv", "list.dom"}
            << 0 << 1 << 5;
        // doppio.csv row 2 has correct answer 9 and difficulty 99: one row, two report lines.
        QTest::newRow("two problems of one row")
            << QStringList{"--report", "rifiutate.csv", "doppio.csv", "list.dom"} << 1 << 2 << 4;
        QTest::newRow("nothing refused")
            << QStringList{"--report", "rifiutate.csv", "buona.csv", "list.dom"} << 0 << 0 << 5;
        // "-" sends the report to standard output.
        QTest::newRow("to standard output")
            << QStringList{"--dry-run", "--report", "-", "bad.csv", "list.dom"} << 1 << 1 << 4;
    }

    void reportListsRefusedRows() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, refusedRows);
        QFETCH(int, listSize);
        TestLists::writeBytes(path("buona.csv"), "Buona?;a;b;c;d;1;1\r\n");
        TestLists::writeBytes(path("doppio.csv"), "Buona?;a;b;c;d;1;1\r\nDue;a;b;c;d;9;99\r\n");
        // An old report is put in place first, which shows that the file is replaced rather than
        // appended to or left as it was.
        TestLists::writeBytes(path("rifiutate.csv"), "vecchio rapporto");
        // The input file is second to last in every row, just before the list.
        const QString input = args[args.size() - 2];
        const Run r = run(QStringList{"import"} + args);
        QCOMPARE(r.exitCode, exitCode);
        // readList deciphers list.dom: a refused import leaves 4 questions, an accepted one 5.
        QCOMPARE(TestLists::readList(path("list.dom")).size(), listSize);

        // The refused rows of the file, as the reader in this process finds them.
        const ImportReport report =
            QuestionFormat::read(QuestionFormat::Format::Csv, TestLists::bytes(path(input)));
        QCOMPARE(report.refused.size(), refusedRows);
        // The expected report is a header followed by "2", the field and the reason for each
        // problem, so the program's output must match this reader line for line.
        QList<QStringList> rows = {{"Riga", "Campo", "Motivo"}};
        for (const RefusedRow& refused : report.refused) {
            // Every refused row in these inputs is row 2, the line after a valid first row.
            QCOMPARE(refused.row, 2);
            QVERIFY(!refused.field.isEmpty() && !refused.reason.isEmpty());
            rows.append({"2", refused.field, refused.reason});
        }
        const QByteArray written =
            args.contains("-") ? r.outBytes : TestLists::bytes(path("rifiutate.csv"));
        QVERIFY(written.startsWith("\xEF\xBB\xBF"
                                   "Riga;Campo;Motivo\r\n"));
        // The whole file must equal CsvFormat's own table output for these rows.
        QCOMPARE(written, CsvFormat::writeTable(rows));
    }

    // Every count is said with the number it goes with.
    void countsAgreeWithTheirNumber_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("export one") << QStringList{"export", "una.dom"} << "Esportata 1 domanda.";
        QTest::newRow("export four") << QStringList{"export", "list.dom"} << "Esportate 4 domande.";
        // Singular forms are expected for one question, "0 rifiutate" is plural for zero, and
        // "(nuova)" appears because copia.dom is removed before each row.
        QTest::newRow("import one")
            << QStringList{"import", "una.csv", "copia.dom"}
            << "Letta 1 domanda: 1 accettata, 0 rifiutate.\nImportata 1 domanda nella lista "
               "«copia.dom» (nuova): ora ne contiene 1.";
        QTest::newRow("import one of two")
            << QStringList{"import", "--skip-invalid", "bad.csv", "copia.dom"}
            << "Lette 2 domande: 1 accettata, 1 rifiutata.";
        QTest::newRow("merge one") << QStringList{"merge", "list.dom", "una.dom"}
                                   << ": 1 domanda aggiunta, ora ne contiene 5.";
        // doppia.dom holds "Domanda 1" twice, so dedupe finds one duplicate and keeps one
        // question.
        QTest::newRow("dedupe one") << QStringList{"dedupe", "doppia.dom"}
                                    << "È stato trovato 1 doppione, che è stato eliminato: la "
                                       "lista ora contiene 1 domanda.";
        QTest::newRow("check one")
            << QStringList{"check", "una.dom"} << "Nessun problema trovato in 1 domanda.";
    }

    void countsAgreeWithTheirNumber() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // una.dom holds one question, "Sola 1"; merged into list.dom's four it gives 5.
        TestLists::writeList(path("una.dom"), TestLists::records(1, "Sola"));
        TestLists::writeList(path("doppia.dom"), TestLists::records(1) + TestLists::records(1));
        TestLists::writeBytes(path("una.csv"), "Sola?;a;b;c;d;1;1\r\n");
        // copia.dom is removed so that both import rows create it anew.
        QFile::remove(path("copia.dom"));
        const Run r = run(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // A refused row refuses the whole import; --skip-invalid takes the rest.
    void importRefusedThenSkipped() {
        const QByteArray before = TestLists::bytes(path("list.dom"));
        // Without --skip-invalid, the one bad row refuses the whole file: exit 1, with the row,
        // field and reason on standard error.
        Run r = run({"import", "bad.csv", "list.dom"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(
                     "Riga 2, Risposta corretta: In questo campo devi inserire un numero da 1 a 4"),
                 qPrintable(r.err));
        QVERIFY(r.err.contains("non è stata modificata"));
        QCOMPARE(TestLists::bytes(path("list.dom")), before);

        r = run({"import", "--skip-invalid", "bad.csv", "list.dom"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("ora ne contiene 5"), qPrintable(r.err));
        // The accepted row of bad.csv, "d", is appended at the end of the list.
        QCOMPARE(TestLists::readList(path("list.dom")).back().question, "d");
    }

    // A list that another editor is changing is left alone: said, exit 2.
    void lockedListIsLeftAlone_data() {
        QTest::addColumn<QStringList>("args");
        // Only commands that change the list are tried; merge names the same list twice.
        QTest::newRow("import") << QStringList{"import", "--skip-invalid", "bad.csv", "list.dom"};
        QTest::newRow("dedupe") << QStringList{"dedupe", "list.dom"};
        QTest::newRow("merge") << QStringList{"merge", "list.dom", "list.dom"};
    }

    void lockedListIsLeftAlone() {
        QFETCH(QStringList, args);
        const QByteArray before = TestLists::bytes(path("list.dom"));
        // This process holds the lock for the rest of the function, and every changing command
        // must see it and stop.
        const ListLock held(path("list.dom"));
        const Run r = run(args);
        QCOMPARE(r.exitCode, 2);
        // The message names who holds the list and says it is held on this computer.
        QVERIFY2(r.err.contains("è in uso da ") && r.err.contains(" su questo computer"),
                 qPrintable(r.err));
        QCOMPARE(TestLists::bytes(path("list.dom")), before);
    }

    // Under a file-size limit the import fails with its message, exit 2, and
    // the list stays as it was (the program is not killed by the limit).
    void fileSizeLimitIsAMessage() {
        // A header plus 3000 rows makes a list too large to write under the limit set below.
        QByteArray csv = "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;Risposta "
                         "corretta;Difficoltà\r\n";
        for (int k = 0; k < 3000; ++k)
            csv += "Domanda numero " + QByteArray::number(k) + "?;a;b;c;d;1;2\r\n";
        TestLists::writeBytes(path("many.csv"), csv);
        const QByteArray before = TestLists::bytes(path("list.dom"));
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // sh -c takes the binary path as $0. ulimit -f limits file size for the shell and, through
        // exec, for the program, and exec makes the program's exit status that of the process.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("ulimit -f 100; exec \"$0\" import many.csv list.dom"),
                 QStringLiteral(QUORVO_LISTS_BINARY)});
        QVERIFY(p.waitForFinished(30000));
        // Exceeding a file-size limit raises SIGXFSZ, whose default action ends the process; a
        // normal exit with code 2 means the program has to report the failure instead.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains("supera la dimensione massima"), qPrintable(err));
        // The list keeps its old bytes: the oversized write must not replace it.
        QCOMPARE(TestLists::bytes(path("list.dom")), before);
    }

    // Export to standard output, then import from the file into a new list.
    void exportImportDedupeMerge() {
        Run r = run({"export", "--format", "gift", "list.dom"});
        QCOMPARE(r.exitCode, 0);
        // GIFT output opens with a difficulty comment, then the question, "{" and the correct
        // answer marked with "=".
        QVERIFY(r.out.startsWith("// difficoltà: 1\nDomanda 1\n{\n=Domanda 1 A\n"));
        TestLists::writeBytes(path("out.gift"), r.out.toUtf8());

        r = run({"export", "list.dom", "out.csv"});
        QCOMPARE(r.exitCode, 0);
        // A CSV export to a file starts with the UTF-8 byte-order mark.
        QVERIFY(TestLists::bytes(path("out.csv"))
                    .startsWith("\xEF\xBB\xBF"
                                "Domanda;"));

        r = run({"import", "out.csv", "new.dom"});
        QCOMPARE(r.exitCode, 0);
        // Exporting to CSV and importing into a new list gives a byte-identical file: questions,
        // order, levels and cipher all survive the round trip.
        QCOMPARE(TestLists::bytes(path("new.dom")), TestLists::bytes(path("list.dom")));

        r = run({"merge", "new.dom", "list.dom"});
        QCOMPARE(r.exitCode, 0);
        // new.dom and list.dom hold the same four questions, so merging adds all four and dedupe
        // then removes four.
        QVERIFY2(r.err.contains("4 domande aggiunte, ora ne contiene 8"), qPrintable(r.err));

        r = run({"dedupe", "new.dom"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("Sono stati trovati 4 doppioni"), qPrintable(r.err));
        // After dedupe the list is byte for byte list.dom again, so the first copy of each
        // duplicate stays in place.
        QCOMPARE(TestLists::bytes(path("new.dom")), TestLists::bytes(path("list.dom")));
    }

    void checkAndStats() {
        Run r = run({"check", "list.dom"});
        QCOMPARE(r.exitCode, 0);
        // A clean list gives exit 0 and nothing on standard output, where problems are listed.
        QVERIFY(r.out.isEmpty());

        // records(2) + records(1) gives "Domanda 1", "Domanda 2", "Domanda 1", so question 3
        // duplicates question 1.
        TestLists::writeList(path("dup.dom"), TestLists::records(2) + TestLists::records(1));
        r = run({"check", "dup.dom"});
        // Any problem found makes check exit 1.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, "Domanda 3 «Domanda 1»: Doppione della domanda 1: «Elimina doppioni» la "
                        "eliminerebbe.\n");

        // Where the correct answer stands follows the summary; B crowded here.
        QList<QuestionRecord> allB;
        for (int k = 1; k <= 8; ++k)
            allB.append(TestLists::record(QString("Storta %1").arg(k), 2, 1));
        TestLists::writeList(path("storta.dom"), allB);
        r = run({"check", "storta.dom"});
        // A crowded position is shown but does not count as a problem: exit 0, and standard output
        // stays empty.
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.endsWith("Nessun problema trovato in 8 domande.\n"
                                "Posizione della risposta corretta (1-4):\n"
                                "Tutta la lista, 8 domande: 1: 0 (0,0%); 2: 8 (100,0%) troppe; "
                                "3: 0 (0,0%); 4: 0 (0,0%)\n"
                                "Livello  1 (50 Euro), 8 domande: 1: 0 (0,0%); 2: 8 (100,0%) "
                                "troppe; 3: 0 (0,0%); 4: 0 (0,0%)\n"),
                 qPrintable(r.err));

        r = run({"stats", "dup.dom"});
        QCOMPARE(r.exitCode, 0);
        // records(2) gives levels 1 and 2 and records(1) another level 1, so level 1 has 2, level
        // 2 has 1, and level 3 is flagged as empty.
        QVERIFY(r.out.startsWith("Livello  1 (50 Euro): 2\nLivello  2 (100 Euro): 1\n"
                                 "Livello  3 (200 Euro): 0  <- nessuna domanda\n"));
        QVERIFY(r.out.endsWith("Totale: 3\n"));
    }

    // --spelling adds the unknown words, most frequent first, to the
    // problems; the user's own words pass; without a dictionary a note says
    // so and the rest of the check stands.
    void checkSpelling_data() {
        QTest::addColumn<QString>("dictionaries"); // QUORVO_DICTIONARY_PATH, unset when null
        QTest::addColumn<QString>("ownWords");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Only "perchè" and "Zanfiro" are expected, so none of the answers, with their
        // apostrophes, digits and capitals, may be reported.
        const QString perche = "Parola sconosciuta «perchè»: 2 volte, domande 1, 2\n";
        QTest::newRow("system dictionary")
            << QString() << QString() << 1
            << perche + "Parola sconosciuta «Zanfiro»: 1 volta, domanda 2\n"
            << "Parole sconosciute: 2.";
        // A word in the user's own list is accepted, leaving only "perchè" and exit 1.
        QTest::newRow("own words") << QString() << "Zanfiro\n"
                                   << 1 << perche << "Parole sconosciute: 1.";
        // "vuota" points QUORVO_DICTIONARY_PATH at an empty folder: no dictionary, exit 0, and
        // only a note.
        QTest::newRow("no dictionary")
            << "vuota" << QString() << 0 << QString()
            << "Controllo ortografico non disponibile: nessun dizionario italiano installato";
    }
    void checkSpelling() {
        QFETCH(QString, dictionaries);
        QFETCH(QString, ownWords);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestLists::writeList(path("ortografia.dom"),
                             {TestLists::q("E perchè mai?", {"Uno", "Due", "Tre", "Quattro"}),
                              TestLists::q("Chi è Zanfiro, e perchè?",
                                           {"L'ONU", "Un po' di tutto", "Nel 1990", "F1"})});
        // The data and cache folders are redirected into a fresh temporary folder, so each row
        // starts with no own words and no cache, and the account's real ones are untouched.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // A null QString leaves QUORVO_DICTIONARY_PATH unset; only the "vuota" row sets it.
        if (!dictionaries.isNull()) {
            QVERIFY(QDir().mkpath(home.filePath(dictionaries)));
            env.insert("QUORVO_DICTIONARY_PATH", home.filePath(dictionaries));
        }
        if (!ownWords.isEmpty()) {
            QVERIFY(QDir().mkpath(home.filePath("data/quorvo-authoring")));
            // The own-words file is read from the data folder set above.
            TestLists::writeBytes(home.filePath("data/quorvo-authoring/parole.txt"),
                                  ownWords.toUtf8());
        }
        const Run r = run({"check", "--spelling", "ortografia.dom"}, {}, env);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        // The spelling total follows the ordinary check's summary directly on standard error.
        QVERIFY2(r.err.contains("Nessun problema trovato in 2 domande.\n" + err),
                 qPrintable(r.err));
        QVERIFY(r.err.contains("Posizione della risposta corretta"));
        // Again, from the answers the first run kept for later ones.
        QCOMPARE(QFile::exists(home.filePath("cache/quorvo-authoring/ortografia.txt")),
                 dictionaries.isNull());
        // The cache file is expected exactly in the two rows with a dictionary; this second run
        // must give the same exit code and standard output as the first.
        const Run again = run({"check", "--spelling", "ortografia.dom"}, {}, env);
        QCOMPARE(again.exitCode, exitCode);
        QCOMPARE(again.out, out);
    }

    // Two accounts that share the folder append at the same moment, again
    // and again: every question whose import said it succeeded is in the
    // list, and an import that was refused said who held the list.
    void twoAccountsAppendingKeepEveryQuestion() {
        // A list of 20000 questions makes each import read and write a large file, which lengthens
        // the time in which the two accounts' imports can overlap.
        const int base = 20000;
        TestLists::writeList(path("comune.dom"), TestLists::records(base));
        const int rounds = 12;
        QList<QProcess*> accounts;
        for (const QString tag : {"anna", "bruno"}) {
            QString script;
            // Each account gets 12 one-question CSV files and a script that imports them in turn,
            // sends standard error to its own err file and echoes "<csv> <exit code>".
            for (int k = 1; k <= rounds; ++k) {
                const QString csv = QString("%1-%2.csv").arg(tag).arg(k);
                TestLists::writeBytes(
                    m_dir.filePath(csv),
                    QString("Domanda di %1 %2;a;b;c;d;1;1\r\n").arg(tag).arg(k).toUtf8());
                script +=
                    QString("\"$0\" import %1 comune.dom 2>err-%1; echo \"%1 $?\"\n").arg(csv);
            }
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Giving each tag its own home, runtime, data and config folder makes the two
            // processes look like two accounts; the runtime folder gets owner-only permissions.
            const QString home = m_dir.filePath("casa-" + tag);
            QVERIFY(QDir().mkpath(home + "/run"));
            QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
            env.insert("HOME", home);
            env.insert("XDG_RUNTIME_DIR", home + "/run");
            env.insert("XDG_DATA_HOME", home + "/data");
            env.insert("XDG_CONFIG_HOME", home + "/config");
            auto* p = new QProcess(this);
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(m_dir.path());
            // Both shells are started before either is awaited, so they run at the same time.
            p->start("/bin/sh", {"-c", script, QStringLiteral(QUORVO_LISTS_BINARY)});
            accounts.append(p);
        }
        QStringList succeeded;
        int refused = 0;
        for (QProcess* p : accounts) {
            QVERIFY(p->waitForFinished(120000));
            for (const QString& line :
                 QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
                const QString csv = line.section(' ', 0, 0);
                const int code = line.section(' ', 1, 1).toInt();
                const QString err =
                    QString::fromUtf8(TestLists::bytes(m_dir.filePath("err-" + csv)));
                if (code == 0) {
                    // "anna-3.csv" loses ".csv" and its "-" becomes a space, giving the imported
                    // text "Domanda di anna 3".
                    succeeded.append("Domanda di " + csv.chopped(4).replace('-', ' '));
                } else {
                    // The only accepted failure is exit 2 with the message saying who holds the
                    // list.
                    QCOMPARE(code, 2);
                    QVERIFY2(err.contains("è in uso da "), qPrintable(err));
                    ++refused;
                }
            }
            delete p;
        }
        // Each of the 2 × 12 imports reported a status.
        QCOMPARE(succeeded.size() + refused, 2 * rounds);
        const QStringList texts = ListText::questionTexts(TestLists::readList(path("comune.dom")));
        // No reported success may be lost and nothing extra may appear: the list grows by exactly
        // the number of successes.
        QCOMPARE(texts.size(), base + succeeded.size());
        for (const QString& text : succeeded)
            QVERIFY2(texts.contains(text), qPrintable(text));
    }

    // "balance --dry-run" says what would move and writes nothing; "balance"
    // makes the same change, keeping a version; a balanced list is left as
    // it is, without a version.
    void balance() {
        // Level 1 has eight movable questions in B plus question 9, fixed in B by "Tutte le
        // precedenti", giving 0/9/0/0; level 2 has one question in C.
        QList<QuestionRecord> records;
        for (int k = 1; k <= 8; ++k)
            records.append(TestLists::record(QStringLiteral("Domanda %1").arg(k), 2, 1));
        records.append(
            TestLists::q("Quale?", {"Roma", "Tutte le precedenti", "Oslo", "Parigi"}, 2, 1));
        records.append(TestLists::record("Difficile", 3, 2));
        TestLists::writeList(path("bilancia.dom"), records);
        const ListState before = stateOf("bilancia.dom");
        // The help line shows balance's only option and its argument.
        QVERIFY(run({"--help"}).out.contains("  balance [--dry-run] LISTA.dom\n"));

        Run r = run({"balance", "--dry-run", "bilancia.dom"});
        QCOMPARE(r.exitCode, 0);
        // Nine questions over four positions give 2/2/2/2 plus one; B keeps the extra (the fixed
        // question and two movable ones), so six of the eight movable questions leave.
        const QString level1 = "Livello 1: 6 domande da spostare su 9; risposte corrette nelle "
                               "posizioni 1-4: 0/9/0/0 → 2/3/2/2\n";
        QVERIFY2(r.out.startsWith(level1), qPrintable(r.out));
        QVERIFY2(r.out.contains("Livello 2: 0 domande da spostare su 1;"), qPrintable(r.out));
        QVERIFY2(r.out.contains("Domanda 9 lasciata com'era: la risposta «Tutte le precedenti» "
                                "rimanda alle altre"),
                 qPrintable(r.out));
        QVERIFY2(r.err.contains("Prova: sarebbero spostate 6 domande (1 domanda lasciata com'era) "
                                "nella lista «bilancia.dom». Nulla è stato scritto."),
                 qPrintable(r.err));
        verifyUntouched("bilancia.dom", before);

        r = run({"balance", "bilancia.dom"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Livello 1: 6 domande spostate su 9;"), qPrintable(r.out));
        QVERIFY2(r.err.contains("Risposte bilanciate: spostate 6 domande"), qPrintable(r.err));
        const QList<QuestionRecord> after = TestLists::readList(path("bilancia.dom"));
        QCOMPARE(after.size(), records.size());
        std::array<int, 4> positions{};
        for (qsizetype k = 0; k < after.size(); ++k) {
            QCOMPARE(after[k].question, records[k].question);
            QCOMPARE(after[k].answers[int(after[k].correct) - 1],
                     records[k].answers[int(records[k].correct) - 1]);
            if (after[k].difficulty == 1)
                ++positions[int(after[k].correct) - 1];
        }
        // Level 1 ends at 2/3/2/2, the shape the dry run announced.
        QCOMPARE(positions, (std::array<int, 4>{2, 3, 2, 2}));
        // The fixed question and the single level-2 question come back unchanged.
        QCOMPARE(after[8], records[8]);
        QCOMPARE(after[9], records[9]);
        // No version existed before the balance, so the one listed below is its own.
        QVERIFY(before.versions.isEmpty());
        r = run({"versions", "bilancia.dom"});
        const QStringList kept = r.out.split('\n', Qt::SkipEmptyParts);
        // One change gives one version, holding the list as it was before balancing, with its 10
        // questions.
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].startsWith("1\t") &&
                     kept[0].endsWith("\tBilancia le risposte\t10 domande"),
                 qPrintable(r.out));
        // Restoring version 1 brings back the exact bytes from before the balance.
        QCOMPARE(run({"restore", "bilancia.dom", "1"}).exitCode, 0);
        QCOMPARE(TestLists::bytes(path("bilancia.dom")), before.bytes);

        // Another editor holds the list: nothing moves, exit 2.
        {
            const ListLock held(path("bilancia.dom"));
            r = run({"balance", "bilancia.dom"});
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.err.contains("è in uso da "), qPrintable(r.err));
            QCOMPARE(TestLists::bytes(path("bilancia.dom")), before.bytes);
        }
        // The list is unbalanced again after the restore, so this run moves questions, and the
        // next run finds nothing to do.
        QCOMPARE(run({"balance", "bilancia.dom"}).exitCode, 0);

        const ListState balanced = stateOf("bilancia.dom");
        r = run({"balance", "bilancia.dom"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("ha già le risposte corrette bilanciate"), qPrintable(r.err));
        verifyUntouched("bilancia.dom", balanced);
    }

    // Every change of quorvo-lists keeps the list as it was; "versions"
    // numbers them newest first and "restore" puts one back, itself a change
    // that can be taken back.
    void versionsAndRestore() {
        TestLists::writeList(path("storia.dom"), TestLists::records(4));
        const QByteArray original = TestLists::bytes(path("storia.dom"));
        TestLists::writeBytes(path("una.csv"), "Domanda nuova;a;b;c;d;1;1\r\n");
        QCOMPARE(run({"import", "una.csv", "storia.dom"}).exitCode, 0);
        const QByteArray imported = TestLists::bytes(path("storia.dom"));
        // Merging a list with itself doubles it: 5 + 5 = 10 questions.
        QCOMPARE(run({"merge", "storia.dom", "storia.dom"}).exitCode, 0);

        Run r = run({"versions", "storia.dom"});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Each version holds the list as it was before its change, with its question count, newest
        // first: the merge saved 5 questions, the import 4.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("1\t") &&
                     lines[0].contains("\tUnisci con «storia.dom»\t5 domande"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("2\t") && lines[1].contains("\tImporta da una.csv\t4 domande"),
                 qPrintable(lines[1]));

        // Version 2 is the list before the import, the original four questions.
        r = run({"restore", "storia.dom", "2"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(TestLists::bytes(path("storia.dom")), original);
        r = run({"versions", "storia.dom"});
        QVERIFY2(r.out.section('\n', 0, 0).contains("Ripristina la versione del "),
                 qPrintable(r.out));
        // After restoring 2, version 1 is the merged list, 2 the imported one and 3 the original.
        // Restoring 1 adds a version holding the original, so the imported list becomes number 3.
        QCOMPARE(run({"restore", "storia.dom", "1"}).exitCode, 0); // the merged list again
        QCOMPARE(run({"restore", "storia.dom", "3"}).exitCode, 0); // the one after the import
        QCOMPARE(TestLists::bytes(path("storia.dom")), imported);

        const Run wrong = run({"restore", "storia.dom", "99"});
        QCOMPARE(wrong.exitCode, 2);
        // Restoring 3 added a fifth version, so the valid range is 1 to 5.
        QVERIFY2(wrong.err.contains("un numero da 1 a 5"), qPrintable(wrong.err));

        // A damaged version is shown as such and never restored.
        const QString newest = QDir(path(".quorvo-versioni/storia.dom"))
                                   .entryInfoList({"*.dom"}, QDir::Files, QDir::Name)
                                   .last()
                                   .filePath();
        // The last file by name is taken as the newest, which versions must list as number 1.
        const QByteArray kept = TestLists::bytes(newest);
        QFile::remove(newest);
        // Only half of its bytes are written back, so it no longer reads as a whole list.
        TestLists::writeBytes(newest, kept.left(kept.size() / 2));
        r = run({"versions", "storia.dom"});
        QVERIFY2(r.out.section('\n', 0, 0).endsWith("\tdanneggiata"), qPrintable(r.out));
        r = run({"restore", "storia.dom", "1"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("danneggiata"), qPrintable(r.err));
        // After the refusal, the list is as the last successful restore left it.
        QCOMPARE(TestLists::bytes(path("storia.dom")), imported);
    }

    // Runs quorvo-lists as an ordinary account: as "nobody" when the tests
    // run as the superuser (who reads and writes anything), as this one
    // otherwise. Empty exit code -2 when that cannot be done here.
    Run runAsOrdinaryAccount(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        p.setWorkingDirectory(m_dir.path());
        QString home;
        // The superuser passes every permission check, so the permission tests would prove nothing
        // unless the program runs under another account.
        if (::geteuid() == 0) {
            // Without setpriv no other account can be taken on, and -2 lets callers skip.
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                return {-2, {}, {}, {}};
            // The other account gets a home of its own under the temporary folder, named by this
            // process id and owned by that account; HOME and XDG_RUNTIME_DIR point to it.
            home = QDir::tempPath() + "/quorvo-nobody-" +
                   QString::number(QCoreApplication::applicationPid());
            QDir().mkpath(home);
            QProcess::execute("chown", {"65534:65534", home});
            env.insert("HOME", home);
            env.insert("XDG_RUNTIME_DIR", home);
            p.setProcessEnvironment(env);
            // setpriv sets the real and effective user and group ids and drops supplementary
            // groups before running the program with args.
            p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                           QStringLiteral(QUORVO_LISTS_BINARY)} +
                                   args);
        } else {
            p.start(QStringLiteral(QUORVO_LISTS_BINARY), args);
        }
        p.waitForFinished(30000);
        // The temporary home is removed whether or not the run finished in time.
        if (!home.isEmpty())
            QDir(home).removeRecursively();
        const QByteArray out = p.readAllStandardOutput();
        return {p.exitCode(), QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError()),
                out};
    }

    // A folder the account cannot write (a read-only share): the list reads
    // as ever, a change says why it cannot be made and changes nothing.
    void readOnlyFolderChangesNothing() {
        const QString folder = m_dir.filePath("sola-lettura");
        QVERIFY(QDir().mkpath(folder));
        TestLists::writeList(folder + "/list.dom", TestLists::records(3));
        TestLists::writeBytes(m_dir.filePath("una.csv"), "Domanda nuova;a;b;c;d;1;1\r\n");
        const QByteArray before = TestLists::bytes(folder + "/list.dom");
        // Read and search for everyone and write for no one: the account can open files in the
        // folder but cannot create, rename or remove any.
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(folder, readOnly));
        // The test folder keeps write permission only for its owner, so the other account cannot
        // create files beside the folder either.
        QVERIFY(QFile::setPermissions(m_dir.path(), readOnly | QFileDevice::WriteOwner));
        // The input and the list stay readable for the other account.
        QFile::setPermissions(m_dir.filePath("una.csv"),
                              QFileDevice::ReadOwner | QFileDevice::ReadOther);
        QFile::setPermissions(folder + "/list.dom", QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ReadOther);

        // stats only reads, so it must work as usual.
        Run r = runAsOrdinaryAccount({"stats", "sola-lettura/list.dom"});
        if (r.exitCode == -2)
            QSKIP("running as root without setpriv: no account for which the folder is read-only");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.endsWith("Totale: 3\n"));
        r = runAsOrdinaryAccount({"import", "una.csv", "sola-lettura/list.dom"});
        // Write permission is given back at once, before any comparison can end the function, so
        // the temporary folder can still be removed.
        QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("non può essere scritta") &&
                     r.err.contains("non è stata modificata"),
                 qPrintable(r.err));
        QCOMPARE(TestLists::bytes(folder + "/list.dom"), before);
        // Not even the versions folder may be created: the refusal comes before anything is
        // written.
        QVERIFY(!QFileInfo::exists(folder + "/.quorvo-versioni"));
    }

    // A lock file this account cannot read is neither read past nor removed:
    // the change is refused and the list stays as it was.
    void unreadableLockFileIsLeftAlone() {
        const QString folder = m_dir.filePath("condivisa");
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        TestLists::writeList(folder + "/list.dom", TestLists::records(3));
        QFile::setPermissions(folder + "/list.dom", QFileDevice::Permissions(0x6666));
        TestLists::writeBytes(m_dir.filePath("una.csv"), "Domanda nuova;a;b;c;d;1;1\r\n");
        QFile::setPermissions(m_dir.filePath("una.csv"), QFileDevice::Permissions(0x4444));
        // The lock name for list.dom, the same pattern verifyUntouched looks for.
        const QString lock = folder + "/.~lock.list.dom#";
        TestLists::writeBytes(lock, "4242\nquorvo-authoring\nAULA-3\n");
        // With no permissions at all, only the superuser could read the lock.
        QVERIFY(QFile::setPermissions(lock, QFileDevice::Permissions()));
        QFile file(lock);
        file.open(QIODevice::Append);
        // Dated a day back: even an old lock must be kept, and it must still refuse the change.
        file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1),
                         QFileDevice::FileModificationTime);
        file.close();
        const QByteArray before = TestLists::bytes(folder + "/list.dom");

        const Run r = runAsOrdinaryAccount({"import", "una.csv", "condivisa/list.dom"});
        if (r.exitCode == -2)
            QSKIP("running as root without setpriv: every file is readable");
        QCOMPARE(r.exitCode, 2);
        // The refusal names the lock file and says it cannot be read.
        QVERIFY2(r.err.contains("Il file di blocco «.~lock.list.dom#» non è leggibile"),
                 qPrintable(r.err));
        QVERIFY(QFileInfo::exists(lock));
        QCOMPARE(TestLists::bytes(folder + "/list.dom"), before);
    }

private:
    // Holds every file the tests and the program touch; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

// Runs the test slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"

/*
 * Runs the quorvo-lists command line: run parses the options into the QCommandLineParser the
 * object owns, takes the first positional argument as the command and hands the rest to one method
 * per command. Each command method first calls allowOnly to refuse options that do not belong to
 * it, then checks its argument count, then works through the list libraries. Results go to
 * standard output and counts and summaries to standard error. A ListError thrown by any command is
 * caught in run and exits with Failed, as usage errors do, while refused input or problems found
 * exit with Refused. A scratch directory made on first use is shared by every command of the run.
 */
#include "ListsCommand.h"

#include "UserDirs.h"

#include "AnswerBalance.h"
#include "CountText.h"
#include "CsvFormat.h"
#include "FileOps.h"
#include "ListChange.h"
#include "ListChanges.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListHealth.h"
#include "ListLock.h"
#include "ListVersions.h"
#include "QuestionFormat.h"
#include "ScratchDir.h"
#include "Speller.h"
#include "SpellingCheck.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Writes the bytes unchanged, with no newline added, so exported files and the help text come out
// exactly as made. The flush after each write keeps standard output in step with the
// standard-error lines that follow it when both reach one terminal.
void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A line of standard output, encoded as UTF-8 and ended with a newline.
void printOut(const QString& line) {
    writeOut(line.toUtf8() + '\n');
}

// Standard error is not fully buffered by the C library, so no flush follows here, unlike
// writeOut.
void printErr(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Put before every error and notice this command prints, so a message on a shared terminal shows
// where it came from.
const QString Prefix = QStringLiteral("quorvo-lists: ");

// The options allowOnly checks: any of these set on the command line but not named by the command
// is refused. help and version are not here because run answers them before any command. An option
// added to run but not to this list is accepted silently by every command.
const QStringList AllOptions = {QStringLiteral("format"),     QStringLiteral("delimiter"),
                                QStringLiteral("difficulty"), QStringLiteral("skip-invalid"),
                                QStringLiteral("dry-run"),    QStringLiteral("report"),
                                QStringLiteral("spelling")};

// Whether a and b name one file, through links and "..", or one path when
// either is not there yet.
bool sameFile(const QString& a, const QString& b) {
    // When both files exist, the canonical paths resolve links and "..", so a link to the input
    // counts as the input. Otherwise the cleaned absolute paths are compared: from one working
    // directory, "dir/../in.csv" and "in.csv" are one file. A link to a file not yet there is not
    // resolved.
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// The refused rows of an import as a table: row, field, reason.
QByteArray refusedTable(const ImportReport& report) {
    // The first row is the header; each refused row adds its row number, field and reason. With
    // nothing refused the table is the header alone, and that is still written.
    QList<QStringList> rows = {
        {QStringLiteral("Riga"), QStringLiteral("Campo"), QStringLiteral("Motivo")}};
    for (const RefusedRow& r : report.refused)
        rows.append({QString::number(r.row), r.field, r.reason});
    return CsvFormat::writeTable(rows);
}

} // namespace

// The parser is made here and the destructor is defaulted below, in this file, where
// QCommandLineParser is a complete type for the unique_ptr to delete.
ListsCommand::ListsCommand() : m_parser(std::make_unique<QCommandLineParser>()) {}

ListsCommand::~ListsCommand() = default;

// The text printed for --help, written out as it is; the exit codes it gives are those the command
// methods return as Success, Refused and Failed.
QString ListsCommand::helpText() {
    return QStringLiteral(
        "Uso: quorvo-lists COMANDO [OPZIONI] ARGOMENTI\n"
        "\n"
        "Gestisce le liste di domande (.dom) di \"Quorvo - Zanfiro?\" dalla riga di comando.\n"
        "\n"
        "Comandi:\n"
        "  export [--format FORMATO] [--delimiter ';'|','|tab] LISTA.dom [USCITA]\n"
        "      Esporta le domande della lista. USCITA «-» o assente: standard output.\n"
        "  import [--format FORMATO] [--difficulty N] [--skip-invalid] [--dry-run]\n"
        "         [--report FILE] INGRESSO LISTA.dom\n"
        "      Aggiunge in fondo alla lista le domande del file INGRESSO (crea la lista se\n"
        "      non esiste). Se una riga è rifiutata non importa nulla, salvo --skip-invalid;\n"
        "      un file senza domande da importare è rifiutato e la lista resta com'era.\n"
        "  dedupe LISTA.dom\n"
        "      Elimina le domande doppie, come \"Elimina doppioni\".\n"
        "  merge LISTA.dom ALTRA.dom\n"
        "      Aggiunge le domande di ALTRA.dom in fondo a LISTA.dom, come \"Unisci liste\".\n"
        "  balance [--dry-run] LISTA.dom\n"
        "      Riordina le risposte di quante meno domande possibile perché, in ogni\n"
        "      livello, le risposte corrette stiano in parti uguali nelle posizioni 1-4.\n"
        "      Le domande le cui risposte rimandano alle altre o sono numeri o anni\n"
        "      restano com'erano e sono elencate.\n"
        "  check [--spelling] LISTA.dom\n"
        "      Elenca i problemi della lista, uno per riga; poi, sull'errore\n"
        "      standard, dove sta la risposta corretta (1-4) per livello.\n"
        "      Con --spelling elenca anche le parole che il dizionario italiano non\n"
        "      conosce, una per riga, con quante volte compaiono e le prime domande.\n"
        "  stats LISTA.dom\n"
        "      Domande per livello, con il premio, e il totale.\n"
        "  versions LISTA.dom\n"
        "      Elenca le versioni precedenti della lista, dalla più recente (numero, data,\n"
        "      autore, computer, comando che l'ha sostituita, domande).\n"
        "  restore LISTA.dom N\n"
        "      Rimette la versione N dell'elenco di «versions» al posto della lista; la\n"
        "      lista com'era diventa a sua volta una versione.\n"
        "\n"
        "Opzioni:\n"
        "  --format FORMATO          xlsx, ods, csv, aiken o gift (altrimenti\n"
        "                            dall'estensione: .xlsx, .ods, .csv, .txt per Aiken,\n"
        "                            .gift). Per un foglio di calcolo usare .xlsx o .ods:\n"
        "                            ogni testo resta com'è, mentre un CSV aperto in un\n"
        "                            foglio può cambiarli.\n"
        "  --delimiter ';'|','|tab   separatore del CSV esportato (predefinito ';')\n"
        "  --difficulty N            difficoltà (1-15) delle domande che non ne hanno una\n"
        "                            (Aiken: tutte; GIFT: quelle senza «// difficoltà: N»)\n"
        "  --skip-invalid            importa le domande valide e tralascia le altre\n"
        "  --dry-run                 legge e controlla il file e mostra l'esito, senza\n"
        "                            scrivere nulla (stesso codice di uscita); vale per\n"
        "                            import e balance\n"
        "  --report FILE             scrive le righe rifiutate (riga, campo, motivo) in\n"
        "                            FILE, in CSV; «-» per lo standard output\n"
        "  --spelling                check controlla anche l'ortografia (dizionario\n"
        "                            italiano del sistema e parole aggiunte dall'editor)\n"
        "  -h, --help                mostra questo aiuto\n"
        "  -v, --version             mostra la versione\n"
        "\n"
        "Per i fogli di calcolo (Excel, LibreOffice Calc) i formati sono .xlsx e .ods:\n"
        "ogni testo resta testo, senza diventare numero, data o formula. Il CSV resta\n"
        "per gli altri programmi.\n"
        "\n"
        "Codici di uscita: 0 riuscito, 1 ingresso rifiutato o problemi trovati,\n"
        "2 errore d'uso o di file.\n"
        "Il manuale: man quorvo-lists.\n");
}

// Prints the message with the prefix and a hint line, both on standard error, and returns Failed;
// command methods return its result as their own.
int ListsCommand::usage(const QString& message) {
    printErr(Prefix + message);
    printErr(QStringLiteral("Usa «quorvo-lists --help» per l'elenco dei comandi."));
    return Failed;
}

// Reports only the first offending option, in the order of AllOptions, and leaves its message in
// m_usageError for the caller to pass to usage. Example: "export --dry-run" finds dry-run set and
// not in {format, delimiter}, so the message reads "l'opzione --dry-run non vale per il comando
// export.".
bool ListsCommand::allowOnly(const QString& command, const QStringList& options) {
    for (const QString& o : AllOptions)
        if (m_parser->isSet(o) && !options.contains(o)) {
            m_usageError =
                QStringLiteral("l'opzione --%1 non vale per il comando %2.").arg(o, command);
            return false;
        }
    return true;
}

int ListsCommand::run(const QStringList& arguments) {
    QCommandLineParser& p = *m_parser;
    // With this mode "-format csv" is read as "--format csv"; the one-letter names "-h" and "-v"
    // still match help and version.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra questo aiuto."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra la versione."));
    p.addOption(help);
    p.addOption(version);
    p.addOption({QStringLiteral("format"), QStringLiteral("Formato."), QStringLiteral("formato")});
    p.addOption(
        {QStringLiteral("delimiter"), QStringLiteral("Separatore."), QStringLiteral("separatore")});
    p.addOption({QStringLiteral("difficulty"), QStringLiteral("Difficoltà."), QStringLiteral("N")});
    p.addOption({QStringLiteral("skip-invalid"), QStringLiteral("Tralascia le righe rifiutate.")});
    p.addOption({QStringLiteral("dry-run"), QStringLiteral("Non scrive nulla.")});
    p.addOption({QStringLiteral("report"), QStringLiteral("Righe rifiutate in CSV."),
                 QStringLiteral("file")});
    p.addOption({QStringLiteral("spelling"), QStringLiteral("Controlla l'ortografia.")});

    // On a failed parse an unknown option is named on its own; any other error, such as a missing
    // value, uses the parser's own text.
    if (!p.parse(arguments)) {
        if (!p.unknownOptionNames().isEmpty())
            return usage(
                QStringLiteral("opzione sconosciuta «%1».").arg(p.unknownOptionNames().first()));
        return usage(p.errorText());
    }
    // help is checked before version, so "-h -v" prints the help alone.
    if (p.isSet(help)) {
        writeOut(helpText().toUtf8());
        return Success;
    }
    if (p.isSet(version)) {
        printOut(QStringLiteral("quorvo-lists %1").arg(QCoreApplication::applicationVersion()));
        return Success;
    }
    // A stale lock of another computer taken over is said, not hidden.
    ListLock::setNoticeHandler([](const QString& message) { printErr(Prefix + message); });
    // The first positional argument is the command; the remaining ones, with the command removed,
    // are what each command method receives.
    QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return usage(QStringLiteral("manca il comando."));
    const QString command = args.takeFirst();

    // Only the dispatch is inside the try: a ListError from any command becomes one prefixed line
    // and exit code Failed, whatever the command was doing.
    try {
        if (command == QLatin1String("export"))
            return exportList(args);
        if (command == QLatin1String("import"))
            return importQuestions(args);
        if (command == QLatin1String("dedupe"))
            return dedupe(args);
        if (command == QLatin1String("merge"))
            return merge(args);
        if (command == QLatin1String("balance"))
            return balance(args);
        if (command == QLatin1String("check"))
            return check(args);
        if (command == QLatin1String("stats"))
            return stats(args);
        if (command == QLatin1String("versions"))
            return versions(args);
        if (command == QLatin1String("restore"))
            return restore(args);
    } catch (const ListError& e) {
        printErr(Prefix + e.message());
        return Failed;
    }
    // Reached only when no command name matched, since every match returns.
    return usage(QStringLiteral("comando sconosciuto «%1».").arg(command));
}

// Made on the first call and kept for the object's life, so every read and change of one run uses
// the same directory, and a run that stops at a usage error makes none.
const ScratchDir& ListsCommand::scratch() {
    // A private directory of this run beside those of the running editors
    // (0700, in memory where the user has a runtime directory), removed when
    // the run ends; if the run is killed, the next editor or run removes it.
    if (!m_scratch)
        m_scratch = std::make_unique<ScratchDir>(
            ScratchDir::acquire(UserDirs::base() + QStringLiteral("/scratch")));
    return *m_scratch;
}

// Duplicate removal keeps its files in the same private directory.
const ScratchDir& ListsCommand::toolDir() {
    return scratch();
}

// The list is read and the whole output made before anything is written; a file output is replaced
// atomically, so a failed export leaves the old file as it was.
int ListsCommand::exportList(const QStringList& args) {
    if (!allowOnly(QStringLiteral("export"),
                   {QStringLiteral("format"), QStringLiteral("delimiter")}))
        return usage(m_usageError);
    if (args.isEmpty() || args.size() > 2)
        return usage(QStringLiteral("export vuole LISTA.dom e, se si vuole, USCITA."));
    const QString list = args[0];
    // A missing second argument means "-", standard output.
    const QString output = args.size() > 1 ? args[1] : QStringLiteral("-");
    const bool toStdout = output == QLatin1String("-");

    // CSV is the default only for standard output with no --format; --format wins over the file
    // name, and otherwise the output's extension decides. Example: "export a.dom out.ods" picks
    // ods, "export a.dom" picks CSV, and "export a.dom out.xyz" is a usage error.
    std::optional<QuestionFormat::Format> format = QuestionFormat::Format::Csv;
    if (m_parser->isSet(QStringLiteral("format")))
        format = QuestionFormat::fromName(m_parser->value(QStringLiteral("format")));
    else if (!toStdout)
        format = QuestionFormat::fromPath(output);
    if (!format)
        return usage(
            QStringLiteral("formato sconosciuto: indicare --format xlsx, ods, csv, aiken o gift."));

    // The delimiter is checked only after the format is known, so "--format gift --delimiter ," is
    // refused even though ',' itself is valid.
    char delimiter = ';';
    if (m_parser->isSet(QStringLiteral("delimiter"))) {
        const QString d = m_parser->value(QStringLiteral("delimiter"));
        if (*format != QuestionFormat::Format::Csv)
            return usage(QStringLiteral("--delimiter vale solo per il formato CSV."));
        // Both the word "tab" and a real tab character are taken; ';' and ',' are stored as their
        // own byte.
        if (d == QLatin1String(";") || d == QLatin1String(","))
            delimiter = d.at(0).toLatin1();
        else if (d == QLatin1String("tab") || d == QLatin1String("\t"))
            delimiter = '\t';
        else
            return usage(
                QStringLiteral("separatore sconosciuto «%1»: usare ';', ',' o tab.").arg(d));
    }

    const QList<QuestionRecord> records = ListFile::read(scratch(), list);
    const QByteArray bytes = QuestionFormat::write(*format, records, delimiter);
    if (toStdout)
        writeOut(bytes);
    else
        FileOps::current().replaceAtomically(output, bytes);
    // The count goes to standard error, so standard output holds only the exported bytes even when
    // the output is "-".
    printErr(CountText::count(records.size(), QStringLiteral("Esportata %1 domanda."),
                              QStringLiteral("Esportate %1 domande.")));
    return Success;
}

int ListsCommand::importQuestions(const QStringList& args) {
    if (!allowOnly(QStringLiteral("import"),
                   {QStringLiteral("format"), QStringLiteral("difficulty"),
                    QStringLiteral("skip-invalid"), QStringLiteral("dry-run"),
                    QStringLiteral("report")}))
        return usage(m_usageError);
    // INGRESSO comes first and the list second, as the help text shows.
    if (args.size() != 2)
        return usage(QStringLiteral("import vuole INGRESSO e LISTA.dom."));
    const QString input = args[0];
    const QString list = args[1];

    // An explicit --format wins; otherwise the input's extension picks the reader, and an unknown
    // one is a usage error.
    const std::optional<QuestionFormat::Format> format =
        m_parser->isSet(QStringLiteral("format"))
            ? QuestionFormat::fromName(m_parser->value(QStringLiteral("format")))
            : QuestionFormat::fromPath(input);
    if (!format)
        return usage(
            QStringLiteral("formato sconosciuto: indicare --format xlsx, ods, csv, aiken o gift."));

    // 0 is what the reader gets when no --difficulty was given; Aiken files carry no difficulty,
    // so for them the option is required.
    int difficulty = 0;
    if (m_parser->isSet(QStringLiteral("difficulty"))) {
        bool ok = false;
        difficulty = m_parser->value(QStringLiteral("difficulty")).toInt(&ok);
        // Anything that is not a whole number from 1 to 15 is refused, such as "0", "16" or "5a".
        if (!ok || difficulty < 1 || difficulty > 15)
            return usage(QStringLiteral("--difficulty vuole un numero da 1 a 15."));
    } else if (*format == QuestionFormat::Format::Aiken) {
        return usage(
            QStringLiteral("il formato Aiken non ha la difficoltà: indicarla con --difficulty N."));
    }

    const bool dryRun = m_parser->isSet(QStringLiteral("dry-run"));
    const bool skip = m_parser->isSet(QStringLiteral("skip-invalid"));
    const QString reportPath = m_parser->value(QStringLiteral("report"));
    // "-" sends the report to standard output; any other path must be neither the input nor the
    // list, compared through sameFile, so a link to either is refused too.
    if (m_parser->isSet(QStringLiteral("report"))) {
        // The report never takes the place of what it reports on.
        if (reportPath.isEmpty())
            return usage(QStringLiteral("--report vuole il nome di un file."));
        if (reportPath != QLatin1String("-") &&
            (sameFile(reportPath, input) || sameFile(reportPath, list)))
            return usage(
                QStringLiteral("--report vuole un file diverso da INGRESSO e dalla lista."));
    }

    // A negative size is taken as a missing or unreadable file; the ListError reaches run and
    // exits with Failed, not Refused.
    if (FileOps::current().size(input) < 0)
        throw ListError(
            QStringLiteral("Il file «%1» non esiste o non è leggibile.").arg(displayName(input)));
    // Every reading line, every refused row and the summary go to standard error before any
    // decision, so a refused import still shows why.
    const ImportReport report =
        QuestionFormat::read(*format, FileOps::current().readAll(input), difficulty);
    for (const QString& line : report.readingLines())
        printErr(line);
    for (const QString& line : report.refusedLines())
        printErr(line);
    printErr(report.summary());

    // The report is written before the list: if it cannot be, nothing is.
    if (m_parser->isSet(QStringLiteral("report"))) {
        // The report is written whether or not the import goes on, so a refused import still
        // leaves its report behind.
        const QByteArray table = refusedTable(report);
        if (reportPath == QLatin1String("-"))
            writeOut(table);
        else
            FileOps::current().replaceAtomically(reportPath, table);
        printErr(
            CountText::count(report.refused.size(),
                             QStringLiteral("Rapporto delle righe rifiutate: %1 voce in «%2»."),
                             QStringLiteral("Rapporto delle righe rifiutate: %1 voci in «%2»."))
                .arg(reportPath == QLatin1String("-") ? QStringLiteral("standard output")
                                                      : displayName(reportPath)));
    }

    // A list that is not there is not created by a refused import.
    const bool listExists = FileOps::current().size(list) >= 0;
    const QString unchanged = (listExists ? QStringLiteral("la lista «%1» non è stata modificata.")
                                          : QStringLiteral("la lista «%1» non è stata creata."))
                                  .arg(displayName(list));
    // An incomplete reading is refused even under --skip-invalid; refused rows alone are refused
    // only without it. Both exit with Refused and write nothing to the list.
    if (!report.complete || (!report.refused.isEmpty() && !skip)) {
        printErr(QStringLiteral("Importazione rifiutata: %1").arg(unchanged));
        return Refused;
    }
    // Nothing to import is no success: an empty file, a header alone, or
    // nothing valid under --skip-invalid.
    if (report.questions.isEmpty()) {
        // questionsRead tells a file with no questions at all apart from one whose questions were
        // all refused under --skip-invalid.
        printErr(report.questionsRead == 0
                     ? QStringLiteral("Il file «%1» non contiene domande da importare: %2")
                           .arg(displayName(input), unchanged)
                     : QStringLiteral("Nessuna domanda valida da importare: %1").arg(unchanged));
        return Refused;
    }

    const qsizetype n = report.questions.size();
    // Like the import, a dry run reaches this point only after every refusal above, so it exits
    // with the same code a real import would.
    if (dryRun) {
        // The list is read as the import would read it, so that a list that
        // would fail the import fails here too; nothing is written.
        requireRegularFile(list);
        // A missing list counts as 0 questions. Example: a list of 10 and 3 valid questions gives
        // "conterrebbe 13"; with no list it gives 3 and " (nuova)".
        const qsizetype before = listExists ? ListFile::read(scratch(), list).size() : 0;
        printErr(CountText::count(n,
                                  QStringLiteral("Prova: sarebbe importata %1 domanda nella lista "
                                                 "«%2»%3, che ne conterrebbe %4. Nulla è stato "
                                                 "scritto."),
                                  QStringLiteral("Prova: sarebbero importate %1 domande nella "
                                                 "lista «%2»%3, che ne conterrebbe %4. Nulla è "
                                                 "stato scritto."))
                     .arg(displayName(list), listExists ? QString() : QStringLiteral(" (nuova)"),
                          QString::number(before + n)));
        return Success;
    }

    // The last argument describes the change in words, as balance and restore pass theirs; outcome
    // says whether the list was created and how many questions it holds after the append.
    const ListChanges::AppendOutcome outcome = ListChanges::appendQuestions(
        scratch(), list, report.questions, QStringLiteral("Importa da %1").arg(displayName(input)));
    printErr(CountText::count(
                 n, QStringLiteral("Importata %1 domanda nella lista «%2»%3: ora ne contiene %4."),
                 QStringLiteral("Importate %1 domande nella lista «%2»%3: ora ne contiene %4."))
                 .arg(displayName(list), outcome.created ? QStringLiteral(" (nuova)") : QString(),
                      QString::number(outcome.after)));
    return Success;
}

// Takes no options; scratch() and toolDir() are the same directory here, passed in both roles the
// removal asks for.
int ListsCommand::dedupe(const QStringList& args) {
    if (!allowOnly(QStringLiteral("dedupe"), {}))
        return usage(m_usageError);
    if (args.size() != 1)
        return usage(QStringLiteral("dedupe vuole LISTA.dom."));
    const DuplicateRemoval::Outcome outcome =
        ListChanges::removeDuplicates(scratch(), toolDir(), args[0]);
    printErr(
        QStringLiteral("%1: la lista ora contiene %2.")
            .arg(CountText::count(
                     outcome.removed,
                     QStringLiteral("È stato trovato %1 doppione, che è stato eliminato"),
                     QStringLiteral("Sono stati trovati %1 doppioni, che sono stati eliminati")),
                 CountText::questions(outcome.keptTexts.size())));
    return Success;
}

// The questions of args[1] are appended to args[0]; the message names the other list first, then
// the one that receives it.
int ListsCommand::merge(const QStringList& args) {
    if (!allowOnly(QStringLiteral("merge"), {}))
        return usage(m_usageError);
    if (args.size() != 2)
        return usage(QStringLiteral("merge vuole LISTA.dom e ALTRA.dom."));
    const ListMerge::Outcome outcome = ListChanges::merge(scratch(), args[0], args[1]);
    printErr(QStringLiteral("La lista %1 è stata inserita all'interno della lista %2: %3, ora ne "
                            "contiene %4.")
                 .arg(args[1], args[0],
                      CountText::count(outcome.added, QStringLiteral("%1 domanda aggiunta"),
                                       QStringLiteral("%1 domande aggiunte")),
                      QString::number(outcome.texts.size())));
    return Success;
}

namespace {

// The four counts, for answer positions 1 to 4, joined by slashes: {3,1,0,2} becomes "3/1/0/2".
QString positionCounts(const std::array<qsizetype, 4>& counts) {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3]);
}

// One line per level and per question left alone, on standard output.
void printBalance(const AnswerBalance::Plan& plan, bool dryRun) {
    // Each level line shows its moved count over its questions and the counts before and after;
    // dryRun only changes the tense of the verb, "da spostare" against "spostate".
    for (const AnswerBalance::Level& level : plan.levels) {
        QString line =
            QStringLiteral("Livello %1: %2 su %3; risposte corrette nelle posizioni 1-4: %4 → %5")
                .arg(QString::number(level.difficulty),
                     dryRun
                         ? CountText::count(level.moved, QStringLiteral("%1 domanda da spostare"),
                                            QStringLiteral("%1 domande da spostare"))
                         : CountText::count(level.moved, QStringLiteral("%1 domanda spostata"),
                                            QStringLiteral("%1 domande spostate")),
                     QString::number(level.questions), positionCounts(level.before),
                     positionCounts(level.after));
        // A level with questions left alone may not reach equal counts; the note says so instead
        // of showing it as balanced.
        if (!level.balanced())
            line += QStringLiteral(" (non del tutto bilanciato: restano le domande lasciate "
                                   "com'erano)");
        printOut(line);
    }
    for (const AnswerBalance::LeftAlone& q : plan.leftAlone)
        printOut(QStringLiteral("Domanda %1 lasciata com'era: %2").arg(q.number).arg(q.reason));
}

} // namespace

// The plan is printed both in a dry run and in a real run, before anything is written.
int ListsCommand::balance(const QStringList& args) {
    if (!allowOnly(QStringLiteral("balance"), {QStringLiteral("dry-run")}))
        return usage(m_usageError);
    if (args.size() != 1)
        return usage(QStringLiteral("balance vuole LISTA.dom."));
    const QString list = args[0];
    const bool dryRun = m_parser->isSet(QStringLiteral("dry-run"));
    requireRegularFile(list);
    // The plan shown is the plan carried out: the change is refused when
    // the list is no longer the one read here.
    ListFingerprint read;
    // read receives the fingerprint of the list as it was read here, and ListChange::apply below
    // is given it.
    const QList<QuestionRecord> records = ListFile::read(scratch(), list, &read);
    const AnswerBalance::Plan plan = AnswerBalance::plan(records);
    printBalance(plan, dryRun);
    // The total is the number of moves in the plan, while each level line shows that level's own
    // count.
    const qsizetype moved = plan.moves.size();
    // The text starts with a space and goes straight after the count: "spostate 4 domande (2
    // domande lasciate com'erano) nella lista «a.dom»".
    const QString left = plan.leftAlone.isEmpty()
                             ? QString()
                             : CountText::count(plan.leftAlone.size(),
                                                QStringLiteral(" (%1 domanda lasciata com'era)"),
                                                QStringLiteral(" (%1 domande lasciate com'erano)"));
    if (moved == 0) {
        // Nothing to move: the file and its versions stay exactly as they are.
        printErr(QStringLiteral("La lista «%1» ha già le risposte corrette bilanciate%2: non è "
                                "stata modificata.")
                     .arg(displayName(list), left));
        return Success;
    }
    if (dryRun) {
        printErr(CountText::count(moved,
                                  QStringLiteral("Prova: sarebbe spostata %1 domanda%2 nella lista "
                                                 "«%3». Nulla è stato scritto."),
                                  QStringLiteral("Prova: sarebbero spostate %1 domande%2 nella "
                                                 "lista «%3». Nulla è stato scritto."))
                     .arg(left, displayName(list)));
        return Success;
    }
    // The lambda applies the plan computed above to the records ListChange::apply passes it, not a
    // plan made again from them.
    ListChange::apply(
        scratch(), list, read,
        [&](QList<QuestionRecord>& current) { AnswerBalance::apply(current, plan); },
        QStringLiteral("Bilancia le risposte"));
    printErr(CountText::count(moved,
                              QStringLiteral("Risposte bilanciate: spostata %1 domanda%2 nella "
                                             "lista «%3»."),
                              QStringLiteral("Risposte bilanciate: spostate %1 domande%2 nella "
                                             "lista «%3»."))
                 .arg(left, displayName(list)));
    return Success;
}

// Problem lines go to standard output and the summary to standard error; the exit code is Refused
// when any problem or any unknown word is found.
int ListsCommand::check(const QStringList& args) {
    if (!allowOnly(QStringLiteral("check"), {QStringLiteral("spelling")}))
        return usage(m_usageError);
    if (args.size() != 1)
        return usage(QStringLiteral("check vuole LISTA.dom."));
    const QList<QuestionRecord> records = ListFile::read(scratch(), args[0]);
    ListHealth::Report report = ListHealth::examine(records);
    for (const QString& line : ListHealth::problemLines(report))
        printOut(line);
    if (report.problems.isEmpty())
        printErr(QStringLiteral("Nessun problema trovato in %1.")
                     .arg(CountText::questions(report.total)));
    else
        printErr(
            QStringLiteral("Problemi trovati: %1 in %2.")
                .arg(QString::number(report.problems.size()), CountText::questions(report.total)));
    if (m_parser->isSet(QStringLiteral("spelling"))) {
        // The dictionary is looked for only when --spelling is given; when none is there, a note
        // on standard error says so.
        Speller speller;
        report.spelling = SpellingCheck::run(records, speller);
        for (const QString& line : unknownWordLines(report.spelling))
            printOut(line);
        if (!report.spelling.available)
            printErr(Speller::noDictionaryNote());
        else if (report.spelling.words.isEmpty())
            printErr(QStringLiteral("Nessuna parola sconosciuta."));
        else
            printErr(QStringLiteral("Parole sconosciute: %1.").arg(report.spelling.words.size()));
    }
    // The spread goes with the summary: the standard output keeps one line
    // per problem, for scripts that count or read them.
    for (const QString& line : ListHealth::spreadLines(report))
        printErr(line);
    return report.problems.isEmpty() && report.spelling.words.isEmpty() ? Success : Refused;
}

// Takes no options and always succeeds once the list can be read; a ListError from the read
// reaches run.
int ListsCommand::stats(const QStringList& args) {
    if (!allowOnly(QStringLiteral("stats"), {}))
        return usage(m_usageError);
    if (args.size() != 1)
        return usage(QStringLiteral("stats vuole LISTA.dom."));
    const ListHealth::Report report = ListHealth::examine(ListFile::read(scratch(), args[0]));
    for (const QString& line : ListHealth::levelLines(report))
        printOut(line);
    return Success;
}

// Versions are numbered from 1 in the order ListVersions returns them, the numbers restore takes.
// Each line is tab-separated: number, time, account, computer, command and question count, then a
// "danneggiata" field for a damaged version.
int ListsCommand::versions(const QStringList& args) {
    if (!allowOnly(QStringLiteral("versions"), {}))
        return usage(m_usageError);
    if (args.size() != 1)
        return usage(QStringLiteral("versions vuole LISTA.dom."));
    const QList<ListVersions::Version> list = ListVersions::versions(args[0]);
    for (qsizetype k = 0; k < list.size(); ++k) {
        const ListVersions::Version& v = list[k];
        // A negative question count prints as "?" instead of a number.
        const QString questions =
            v.questions < 0 ? QStringLiteral("?") : CountText::questions(v.questions);
        printOut(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6%7")
                     .arg(k + 1)
                     .arg(ListVersions::timeText(v), v.account, v.computer, v.command, questions,
                          v.damaged ? QStringLiteral("\tdanneggiata") : QString()));
    }
    // A list without versions is still a success: the message goes to standard error and standard
    // output stays empty.
    if (list.isEmpty())
        printErr(
            QStringLiteral("La lista «%1» non ha versioni precedenti.").arg(displayName(args[0])));
    else
        printErr(CountText::count(list.size(), QStringLiteral("%1 versione precedente."),
                                  QStringLiteral("%1 versioni precedenti.")));
    return Success;
}

int ListsCommand::restore(const QStringList& args) {
    if (!allowOnly(QStringLiteral("restore"), {}))
        return usage(m_usageError);
    if (args.size() != 2)
        return usage(QStringLiteral("restore vuole LISTA.dom e il numero della versione."));
    bool ok = false;
    // A number that is not whole, below 1 or past the count is a usage error. Example: with 3
    // versions, "restore a.dom 4" answers "un numero da 1 a 3", and with none the message says the
    // list has no versions.
    const qsizetype number = args[1].toLongLong(&ok);
    const QList<ListVersions::Version> list = ListVersions::versions(args[0]);
    if (!ok || number < 1 || number > list.size())
        return usage(list.isEmpty()
                         ? QStringLiteral("la lista «%1» non ha versioni precedenti.")
                               .arg(displayName(args[0]))
                         : QStringLiteral("la versione va indicata con un numero da 1 a %1 (vedi "
                                          "«quorvo-lists versions»).")
                               .arg(list.size()));
    // The number shown by versions counts from 1, so version N is at index N - 1.
    const ListVersions::Version& version = list[number - 1];
    const QByteArray bytes = ListVersions::read(scratch(), version);
    // No fingerprint is passed here, unlike balance; the restored bytes and a text naming the
    // version's time go to ListChange::restore, and its records give the count printed below.
    const ListChange::Result result = ListChange::restore(
        scratch(), args[0], std::nullopt, bytes,
        QStringLiteral("Ripristina la versione del %1").arg(ListVersions::timeText(version)));
    printErr(QStringLiteral("La lista «%1» è tornata alla versione del %2: ora contiene %3.")
                 .arg(displayName(args[0]), ListVersions::timeText(version),
                      CountText::questions(result.records.size())));
    return Success;
}

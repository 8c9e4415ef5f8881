// Spreadsheets (.xlsx and .ods): our exports read back, sheets written by
// hand as other programs write them, the header by names, broken files, the
// window and quorvo-lists; and LibreOffice Calc, run headless, reading our
// exports and writing sheets of its own that we import.
#include "ColumnHeader.h"
#include "CsvFormat.h"
#include "ImportDialog.h"
#include "ListError.h"
#include "ListExport.h"
#include "ListText.h"
#include "QuestionFormat.h"
#include "ScriptedDialogs.h"
#include "SheetArchive.h"
#include "TestLists.h"
#include "XlsxFormat.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using QuestionFormat::Format;

namespace {

using TestLists::q;

// Texts that a spreadsheet would take for something else if they were not
// text cells, spaces a reader of the format might drop, and characters
// beyond ASCII.
QList<QuestionRecord> trickyList() {
    // Each entry is built to trip a spreadsheet reader: "007" and "00123" lose their zeros as
    // numbers, "1/2", "1e5", "50%" and "1.948" turn into values, "TRUE" and "VERO" into booleans,
    // "=SUM(A1)" into a formula, leading and trailing spaces may be dropped, "_x0041_" looks like
    // an xlsx escape, and one answer is empty. Every exporter test expects these texts back
    // exactly.
    return {
        q("007", {"1/2", "1e5", "+39", "50%"}, 1, 1),
        q("TRUE", {"=SUM(A1)", "=HYPERLINK(''x'')", "-1", "0,5"}, 2, 15),
        q("  Spazi davanti e dietro  ", {" a", "b ", "  c  ", "d  e"}, 3, 7),
        q("Perché «così» – e non … così? Città, caffè, € 1,20", {"À", "ÿ", "Œ", "™"}, 4, 9),
        q("_x0041_ resta _x0041_", {"1.948", "00123", "1 234", "VERO"}, 1, 3),
        q("Una risposta vuota", {"a", "", "c", "d"}, 2, 12),
    };
}

// Packs name and content pairs into one archive through SheetArchive::write, also passing the
// entry name "mimetype"; odsOf lists that entry first.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& parts) {
    return SheetArchive::write(parts, QStringLiteral("mimetype"));
}

// The position of a string in the list is the index a t="s" cell puts in its <v>. For example,
// sharedStrings({"Milano", "2"}) makes <v>0</v> read "Milano" and <v>1</v> read "2". Texts are
// HTML-escaped so that '&' and '<' stay valid XML, and xml:space="preserve" keeps outer spaces.
QByteArray sharedStrings(const QStringList& strings) {
    QByteArray sst;
    for (const QString& s : strings)
        sst += "<si><t xml:space=\"preserve\">" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    return sst;
}

// A workbook as Excel writes one: rows are the sheetData's rows, sst the
// shared strings (<si> elements). With firstInSheet2 the sheet that the
// workbook lists first lives in sheet2.xml and another in sheet1.xml.
QByteArray xlsxOf(const QByteArray& rows, const QByteArray& sst = {}, bool firstInSheet2 = false) {
    // The same main-namespace declaration serves the worksheets, the workbook and the shared
    // strings part.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray sheet =
        "<worksheet " + ns + "><sheetData>" + rows + "</sheetData></worksheet>";
    // The second sheet holds only the number 99 in A1, so a reader that opened the wrong sheet
    // would produce a row that matches no expected question.
    const QByteArray other = "<worksheet " + ns +
                             "><sheetData><row r=\"1\"><c r=\"A1\"><v>99</v></c></row>"
                             "</sheetData></worksheet>";
    // The workbook lists "Domande" first under rId1 and "Altro" under rId2; the reader has to
    // follow these ids through workbook.xml.rels to find each sheet's file.
    const QByteArray workbook =
        "<workbook " + ns +
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Domande\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Altro\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray relsNs =
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    // With firstInSheet2, rId1 points at sheet2.xml, so a reader that picks sheet1.xml by file
    // name gets "Altro" instead of the first listed sheet.
    const QByteArray first = firstInSheet2 ? "sheet2.xml" : "sheet1.xml";
    const QByteArray second = firstInSheet2 ? "sheet1.xml" : "sheet2.xml";
    // The worksheet targets are relative to xl/, while the shared strings target is an absolute
    // part path, so both kinds of target must resolve for the expected texts to appear.
    const QByteArray workbookRels =
        "<Relationships " + relsNs + "><Relationship Id=\"rId1\" Type=\"" + rel +
        "worksheet\" Target=\"worksheets/" + first + "\"/><Relationship Id=\"rId2\" Type=\"" + rel +
        "worksheet\" Target=\"worksheets/" + second + "\"/><Relationship Id=\"rId3\" Type=\"" +
        rel +
        "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
        "</Relationships>";
    // The package root relationship is what leads a reader to xl/workbook.xml.
    const QByteArray rootRels = "<Relationships " + relsNs + "><Relationship Id=\"rId1\" Type=\"" +
                                rel +
                                "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // [Content_Types].xml is only an empty <Types/>; the parts are found through the relationships
    // alone.
    return zipOf({{"[Content_Types].xml", "<Types/>"},
                  {"_rels/.rels", rootRels},
                  {"xl/workbook.xml", workbook},
                  {"xl/_rels/workbook.xml.rels", workbookRels},
                  {"xl/sharedStrings.xml", "<sst " + ns + ">" + sst + "</sst>"},
                  {"xl/worksheets/" + QString::fromLatin1(first), sheet},
                  {"xl/worksheets/" + QString::fromLatin1(second), other}});
}

// A spreadsheet as LibreOffice writes one: tables is the content of
// office:spreadsheet.
QByteArray odsOf(const QByteArray& tables) {
    // The cells are reached through office:body and office:spreadsheet; the table and text
    // namespaces are declared here for the table:* and text:* elements the helpers produce.
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet>" +
        tables + "</office:spreadsheet></office:body></office:document-content>";
    // A minimal manifest: the package's spreadsheet media type and the single content.xml entry.
    const QByteArray manifest =
        "<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/></manifest:manifest>";
    // The mimetype entry comes first and holds the spreadsheet media type, as an OpenDocument
    // package starts.
    return zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"META-INF/manifest.xml", manifest},
                  {"content.xml", content}});
}

// paragraphs is inserted as it is, so one cell can carry several <text:p> elements, an empty
// <text:p/>, or an annotation.
QByteArray odsString(const QByteArray& paragraphs) {
    return "<table:table-cell office:value-type=\"string\">" + paragraphs + "</table:table-cell>";
}
// The text is not escaped: callers pass XML that is already escaped, or markup such as <text:s/>.
QByteArray odsText(const QByteArray& text) {
    return odsString("<text:p>" + text + "</text:p>");
}
// The value is written both as office:value and as the shown paragraph, as a float cell appears
// when saved.
QByteArray odsFloat(const QByteArray& value) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\"><text:p>" +
           value + "</text:p></table:table-cell>";
}
// attributes is appended right after the element name, so it must begin with a space, e.g. "
// table:number-rows-repeated=\"2\"".
QByteArray odsRow(const QList<QByteArray>& cells, const QByteArray& attributes = {}) {
    QByteArray row = "<table:table-row" + attributes + ">";
    for (const QByteArray& c : cells)
        row += c;
    return row + "</table:table-row>";
}
// The table is always named "Domande"; a second table has to be written out by hand.
QByteArray odsTable(const QByteArray& rows) {
    return "<table:table table:name=\"Domande\">" + rows + "</table:table>";
}

// Inline-string cells and number cells of an xlsx row.
QByteArray xText(const char* ref, const QString& text) {
    // An inline-string cell carries its text in the cell itself, escaped and with its spaces
    // preserved, so it needs no shared strings part.
    return "<c r=\"" + QByteArray(ref) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           text.toHtmlEscaped().toUtf8() + "</t></is></c>";
}
// With no t attribute the cell is a number; value goes into <v> unescaped, so it must already be a
// valid number such as "1.5E1".
QByteArray xNumber(const char* ref, const char* value) {
    return "<c r=\"" + QByteArray(ref) + "\"><v>" + value + "</v></c>";
}
// Each cell carries its own reference, so a row number that disagrees with its cells' references
// is possible and is up to the caller.
QByteArray xRow(int r, const QByteArray& cells) {
    return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
}

// Builds the header row of CsvFormat::header's names in the format asked for. Any format other
// than Ods gets xlsx XML.
QByteArray header(Format f) {
    const QStringList names = CsvFormat::header();
    if (f == Format::Ods) {
        // All header cells are joined into one byte array and passed as a single element; odsRow
        // only concatenates, so the row is the same.
        QByteArray row;
        for (const QString& n : names)
            row += odsText(n.toUtf8());
        return odsRow({row});
    }
    QByteArray cells;
    // Column letters are single characters from 'A', so this works for at most 26 names; the seven
    // names give A1 to G1.
    for (int c = 0; c < names.size(); ++c)
        cells += xText(QByteArray(1, char('A' + c)).append('1').constData(), names[c]);
    return xRow(1, cells);
}

// Splits CSV as LibreOffice writes it (',' and '"'), keeping whether each
// field was quoted.
struct CsvField {
    // The field's text with quotes removed and doubled quotes made single.
    QString text;
    // Set once a field opens with a quote, so an empty quoted field "" still counts as quoted.
    bool quoted = false;
};
// For example, `"a""b",1\n` gives one row: {a"b, quoted} and {1, not quoted}. A blank line gives a
// row with one empty field. A final newline adds no extra row.
QList<QList<CsvField>> parseCsv(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QList<QList<CsvField>> rows;
    QList<CsvField> row;
    CsvField field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // Inside quotes, a doubled quote stands for one literal quote, and both characters are
            // consumed.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field.text += c;
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
        } else if (c == u'"') {
            // An opening quote both enters quoted mode and marks the field; characters after the
            // closing quote keep adding to the same field.
            inQuotes = field.quoted = true;
        } else if (c == u',') {
            row.append(field);
            field = {};
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field = {};
        } else {
            field.text += c;
        }
    }
    // The last row is kept only if it has pending fields or text, so input that ends in a newline
    // adds no empty row.
    if (!row.isEmpty() || !field.text.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The questions one a line, field by field, for a comparison that shows
// where two lists differ.
QString describe(const QList<QuestionRecord>& list) {
    QString out;
    for (const QuestionRecord& r : list)
        out += QStringLiteral("[%1|%2|%3|%4|%5|%6|%7]\n")
                   .arg(r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3])
                   .arg(r.correct)
                   .arg(r.difficulty);
    return out;
}

// The result of one quorvo-lists run: its exit code and standard error.
struct Run {
    // Stays -1 when the program times out or does not exit normally, so a test that expects 0
    // fails.
    int exitCode = -1;
    QString err;
};

// Capitale d'Italia? Roma (1), difficulty 3, as a row of each format.
const QuestionRecord Roma = q("Capitale d'Italia?", {"Roma", "Milano", "Napoli", "Torino"}, 1, 3);

// Builds Roma's row with every cell's reference in row r; romaXlsx(8) gives cells A8 to G8. The
// texts are inline strings, and the correct answer and difficulty are number cells.
QByteArray romaXlsx(int r) {
    const QByteArray n = QByteArray::number(r);
    // Column letter plus row number, e.g. 'F' and 8 give "F8".
    auto ref = [&](char c) { return QByteArray(1, c) + n; };
    return xRow(r, xText(ref('A'), Roma.question) + xText(ref('B'), "Roma") +
                       xText(ref('C'), "Milano") + xText(ref('D'), "Napoli") +
                       xText(ref('E'), "Torino") + xNumber(ref('F'), "1") + xNumber(ref('G'), "3"));
}

// Builds Roma's row with text cells for the texts and float cells for the numbers; attributes goes
// into the row element, e.g. a row repeat.
QByteArray romaOds(const QByteArray& attributes = {}) {
    return odsRow({odsText("Capitale d'Italia?"), odsText("Roma"), odsText("Milano"),
                   odsText("Napoli"), odsText("Torino"), odsFloat("1"), odsFloat("3")},
                  attributes);
}

} // namespace

// Covers the importers and exporters directly, through the import window, through the quorvo-lists
// program, and through a headless LibreOffice. The LibreOffice tests skip when initTestCase found
// no working soffice.
class TestExchangeSheets : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // LibreOffice Calc, run headless on a private profile; empty when it
    // cannot start (m_officeMissing says why).
    QString m_office;
    // The skip message for the LibreOffice tests; set only when m_office is empty.
    QString m_officeMissing;
    // Created only once soffice is found. Its path becomes LibreOffice's user installation, so
    // conversions never touch a desktop profile.
    std::unique_ptr<QTemporaryDir> m_profile;
    // Numbers the output folders office-1, office-2 and so on, one per conversion.
    int m_conversions = 0;

    // Every file a test writes or reads lives in the temporary folder, which is removed with the
    // test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Converts input with LibreOffice through filter, in a folder of its own;
    // the path of the file made, or an empty string.
    QString convert(const QString& input, const QString& filter, const QString& extension,
                    const QString& inFilter = {}) {
        // A fresh folder per conversion means two conversions of inputs with the same base name
        // cannot overwrite each other, and the file checked below can only come from this run.
        const QString out = path(QStringLiteral("office-%1").arg(++m_conversions));
        QDir().mkpath(out);
        // -env:UserInstallation takes a file URL, hence QUrl::fromLocalFile on the profile's path.
        QStringList args = {QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(m_profile->path()).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), filter};
        if (!inFilter.isEmpty())
            args << QStringLiteral("--infilter=") + inFilter;
        args << QStringLiteral("--outdir") << out << input;
        QProcess p;
        // Waits up to 180 seconds. A timeout, a crash or a nonzero exit code all log LibreOffice's
        // standard error and return an empty path.
        p.start(m_office, args);
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            // Kills a process still running after the timeout, then waits so that no process is
            // left behind.
            p.kill();
            p.waitForFinished();
            qWarning() << "soffice:" << p.readAllStandardError();
            return {};
        }
        // LibreOffice names its output after the input's complete base name: "autore.csv"
        // converted with extension "ods" becomes "autore.ods" in the output folder.
        const QString made =
            QDir(out).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + extension);
        // A successful exit that wrote no file still counts as a failure.
        return QFile::exists(made) ? made : QString();
    }

    // LibreOffice's CSV of a file: ',' between fields, '"' around every text
    // cell and around nothing else, UTF-8, each cell as it shows it.
    QString toCsv(const QString& input, const QString& inFilter = {}) {
        // The filter options string fixes the separator, quoting and encoding described above;
        // parseCsv reads that CSV back.
        return convert(
            input, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true"),
            QStringLiteral("csv"), inFilter);
    }

    // Runs the quorvo-lists program built alongside this test.
    Run quorvoLists(const QStringList& args) {
        QProcess p;
        // Running in the temporary folder makes relative arguments such as "lista.dom" name files
        // in that folder.
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(QUORVO_LISTS_BINARY), args);
        // After 60 seconds the default Run is returned, whose exitCode of -1 makes the caller's
        // check fail.
        if (!p.waitForFinished(60000))
            return {};
        // A crash is reported as -1 rather than whatever exit code the crashed process left.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void initTestCase() {
        // Every test writes into this folder, so nothing can run without it.
        QVERIFY(m_dir.isValid());
        // soffice is looked up in PATH; without it only the LibreOffice tests skip.
        m_office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_office.isEmpty()) {
            m_officeMissing = QStringLiteral("soffice is not installed (libreoffice-calc-nogui)");
            return;
        }
        // The profile folder is created only after soffice is found, and before the first
        // conversion, which needs it.
        m_profile = std::make_unique<QTemporaryDir>();
        // The first conversion starts the program and fills the fresh profile.
        const QString probe = path(QStringLiteral("probe.csv"));
        TestLists::writeBytes(probe, "a,1\n");
        // A first real conversion proves that soffice starts headless on the new profile. If it
        // fails, m_office is cleared so that the dependent tests skip with a reason instead of
        // failing.
        if (convert(probe, QStringLiteral("ods"), QStringLiteral("ods")).isEmpty()) {
            m_officeMissing = QStringLiteral("soffice --headless could not convert a file");
            m_office.clear();
        }
    }

    // Header names in any order, Italian or English, whatever the case,
    // accents and spaces; what is refused names the columns concerned.
    void headerNames_data() {
        // cells is one row as read. isHeader is whether the row counts as a header. columns holds,
        // for each field in our order, the index of the cell holding it. named lists the texts the
        // refusal message must contain.
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("isHeader");
        QTest::addColumn<QList<qsizetype>>("columns");
        QTest::addColumn<QStringList>("named");
        const QList<qsizetype> inOrder = {0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("our export") << CsvFormat::header() << true << inOrder << QStringList{};
        // Question is in cell 2, the answers in cells 3 to 6, the correct answer in cell 1 and the
        // difficulty in cell 0, which gives {2, 3, 4, 5, 6, 1, 0}. The trailing empty cell is no
        // column.
        QTest::newRow("English, another order, padded")
            << QStringList{"Difficulty", "Correct answer", "question", "Answer 1",
                           "answer 2",   "ANSWER 3",       "Answer 4", ""}
            << true << QList<qsizetype>{2, 3, 4, 5, 6, 1, 0} << QStringList{};
        QTest::newRow("letters, accents and spaces aside")
            << QStringList{"DOMANDA",    "Risposta A",         "Risposta b", "Opzione C",
                           "risposta-D", "Risposta  corretta", "Difficolta"}
            << true << inOrder << QStringList{};
        // A header with every field plus one more column is still a header, but it is refused, and
        // the message names the extra column.
        QTest::newRow("a column of an unknown name")
            << QStringList{"Domanda",       "Possibilità 1",     "Possibilità 2", "Possibilità 3",
                           "Possibilità 4", "Risposta corretta", "Difficoltà",    "Argomento"}
            << true << QList<qsizetype>{} << QStringList{"«Argomento»"};
        QTest::newRow("columns missing")
            << QStringList{"Domanda", "Risposta A", "Risposta B", "Risposta C", "Risposta D"}
            << true << QList<qsizetype>{} << QStringList{"«Risposta corretta»", "«Difficoltà»"};
        // "Question" names the same field as "Domanda", so the second one is the name the message
        // must give.
        QTest::newRow("a field twice")
            << QStringList{"Domanda",       "Question",      "Possibilità 1",     "Possibilità 2",
                           "Possibilità 3", "Possibilità 4", "Risposta corretta", "Difficoltà"}
            << true << QList<qsizetype>{} << QStringList{"«Question»"};
        // A row of names that are not ours is taken as a header and refused, not read as a
        // question.
        QTest::newRow("earlier header of other names")
            << QStringList{"Q", "A1", "A2", "A3", "A4", "OK", "Lv"} << true << QList<qsizetype>{}
            << QStringList{"«Q»", "«OK»"};
        // Texts and numbers that match no field name make the row data: not a header, and no
        // problem reported.
        QTest::newRow("a question")
            << QStringList{"Capitale?", "Roma", "Milano", "Napoli", "Torino", "1", "3"} << false
            << QList<qsizetype>{} << QStringList{};
    }
    void headerNames() {
        QFETCH(QStringList, cells);
        QFETCH(bool, isHeader);
        QFETCH(QList<qsizetype>, columns);
        QFETCH(QStringList, named);
        const ColumnHeader::Mapping m = ColumnHeader::map(cells);
        QCOMPARE(m.isHeader, isHeader);
        // A problem is reported exactly when some name is expected in it.
        QCOMPARE(m.problem.isEmpty(), named.isEmpty());
        for (const QString& n : named)
            QVERIFY2(m.problem.contains(n), qPrintable(m.problem));
        // The mapping is checked only for headers that are accepted; its names must cover every
        // field.
        if (!columns.isEmpty()) {
            QCOMPARE(QList<qsizetype>(m.column.begin(), m.column.end()), columns);
            QCOMPARE(m.names.size(), qsizetype(ColumnHeader::Fields));
        }
    }

    // Our export read back gives every text and number as it was, and the
    // header as the columns read.
    void exportReadsBack_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << int(Format::Xlsx);
        QTest::newRow("ods") << int(Format::Ods);
    }
    void exportReadsBack() {
        QFETCH(int, format);
        const Format f = Format(format);
        const QList<QuestionRecord> list = trickyList();
        // Writes the list and reads the bytes back in the same format, with no file in between.
        const ImportReport report = QuestionFormat::read(f, QuestionFormat::write(f, list));
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join(u'\n')));
        QCOMPARE(report.questions, list);
        // Row 1 is the header, so the six questions are rows 2 to 7.
        QCOMPARE(report.rows, (QList<qsizetype>{2, 3, 4, 5, 6, 7}));
        QVERIFY(report.headerSkipped);
        QCOMPARE(report.columns, CsvFormat::header());
        // For the sheets, the report's encoding field gives the format name instead of a text
        // encoding.
        QCOMPARE(report.encoding,
                 f == Format::Xlsx ? QStringLiteral("xlsx") : QStringLiteral("ods"));
        // An empty list is a sheet with its header alone.
        const ImportReport empty = QuestionFormat::read(f, QuestionFormat::write(f, {}));
        QVERIFY(empty.allAccepted());
        QCOMPARE(empty.questionsRead, qsizetype(0));
    }

    // A list that a sheet cannot hold is refused, not written cut or changed.
    void exportRefusesWhatASheetCannotHold() {
        // U+0001 cannot appear in XML 1.0, so an .ods cannot hold it and the write must throw.
        QVERIFY_THROWS_EXCEPTION(
            ListError,
            QuestionFormat::write(Format::Ods, {q("a\x01z", {"a", "b", "c", "d"}, 1, 1)}));
        // 40000 characters is more than the 32767 a cell can hold, so the whole write throws
        // instead of cutting the text.
        QVERIFY_THROWS_EXCEPTION(
            ListError, QuestionFormat::write(
                           Format::Xlsx, {q(QString(40000, u'x'), {"a", "b", "c", "d"}, 1, 1)}));
    }

    // Sheets as people and other programs write them.
    void readsSheetsWrittenElsewhere_data() {
        // file is the whole archive. rows is each question's sheet row, blankRows the count of
        // blank rows skipped, and columns the header as reported; an empty list means the sheet
        // has no header.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("format");
        QTest::addColumn<QList<QuestionRecord>>("expected");
        QTest::addColumn<QList<qsizetype>>("rows");
        QTest::addColumn<qsizetype>("blankRows");
        QTest::addColumn<QStringList>("columns");
        // The years are number cells in text columns and must come back as the texts "1948" and so
        // on. The correct answer is the shared string "2", and the difficulty is the text " 4 "
        // with spaces around it.
        const QuestionRecord anno = q("Anno?", {"1948", "1949", "1950", "1951"}, 2, 4);
        const QStringList ours = CsvFormat::header();

        // C2 refers to shared string 0, "Milano", and F3 to shared string 1, "2".
        QTest::newRow("xlsx: numbers as number cells and as text, years in text columns")
            << xlsxOf(header(Format::Xlsx) +
                          xRow(2, xText("A2", Roma.question) + xText("B2", "Roma") +
                                      "<c r=\"C2\" t=\"s\"><v>0</v></c>" + xText("D2", "Napoli") +
                                      xText("E2", "Torino") + xNumber("F2", "1") +
                                      xNumber("G2", "3")) +
                          xRow(3, xText("A3", "Anno?") + xNumber("B3", "1948") +
                                      xNumber("C3", "1949") + xNumber("D3", "1950") +
                                      xNumber("E3", "1951") + "<c r=\"F3\" t=\"s\"><v>1</v></c>" +
                                      xText("G3", " 4 ")),
                      sharedStrings({"Milano", "2"}))
            << int(Format::Xlsx) << QList<QuestionRecord>{Roma, anno} << QList<qsizetype>{2, 3}
            << qsizetype(0) << ours;
        // The correct answer "2,0", written as text with a decimal comma, reads as 2; the float
        // cells for the years give back their texts.
        QTest::newRow("ods: numbers as float cells and as text")
            << odsOf(odsTable(
                   header(Format::Ods) +
                   odsRow({odsText("Capitale d'Italia?"), odsText("Roma"), odsText("Milano"),
                           odsText("Napoli"), odsText("Torino"), odsFloat("1"), odsText("3")}) +
                   odsRow({odsText("Anno?"), odsFloat("1948"), odsFloat("1949"), odsFloat("1950"),
                           odsFloat("1951"), odsText("2,0"), odsFloat("4")})))
            << int(Format::Ods) << QList<QuestionRecord>{Roma, anno} << QList<qsizetype>{2, 3}
            << qsizetype(0) << ours;

        // The columns are reported in field order, not in the order they stand in the sheet:
        // Question first and difficulty last.
        QTest::newRow("xlsx: header in another order, in English")
            << xlsxOf(xRow(1, xText("A1", "difficulty") + xText("B1", "CORRECT") +
                                  xText("C1", "Question") + xText("D1", "Answer D") +
                                  xText("E1", "Answer C") + xText("F1", "Answer B") +
                                  xText("G1", "Answer A")) +
                      xRow(2, xNumber("A2", "3") + xNumber("B2", "1") + xText("C2", Roma.question) +
                                  xText("D2", "Torino") + xText("E2", "Napoli") +
                                  xText("F2", "Milano") + xText("G2", "Roma")))
            << int(Format::Xlsx) << QList<QuestionRecord>{Roma} << QList<qsizetype>{2}
            << qsizetype(0) << QStringList{"Question", "Answer A", "Answer B",  "Answer C",
                                           "Answer D", "CORRECT",  "difficulty"};
        // "Possibilità<text:s/> 4" reads as "Possibilità  4": the text:s element gives one space,
        // next to the literal one.
        QTest::newRow("ods: header in another order, accents and spaces aside")
            << odsOf(odsTable(odsRow({odsText("RISPOSTA CORRETTA"), odsText("Domanda"),
                                      odsText("Possibilita 1"), odsText("Possibilità 2"),
                                      odsText("possibilità3"), odsText("Possibilità<text:s/> 4"),
                                      odsText("Difficolta")}) +
                              odsRow({odsFloat("1"), odsText("Capitale d'Italia?"), odsText("Roma"),
                                      odsText("Milano"), odsText("Napoli"), odsText("Torino"),
                                      odsFloat("3")})))
            << int(Format::Ods) << QList<QuestionRecord>{Roma} << QList<qsizetype>{2}
            << qsizetype(0)
            << QStringList{"Domanda",        "Possibilita 1",     "Possibilità 2", "possibilità3",
                           "Possibilità  4", "RISPOSTA CORRETTA", "Difficolta"};
        // With no header, the question is read from row 1, columns are taken by position, and no
        // header is reported as skipped.
        QTest::newRow("xlsx: no header, columns by position")
            << xlsxOf(romaXlsx(1)) << int(Format::Xlsx) << QList<QuestionRecord>{Roma}
            << QList<qsizetype>{1} << qsizetype(0) << QStringList{};

        // Blank rows: missing, present but empty, holding empty texts,
        // repeated; the endless empty rows at the foot are no rows of data.
        QTest::newRow("xlsx: blank rows skipped and counted")
            << xlsxOf(header(Format::Xlsx) + xRow(2, "") + romaXlsx(3) +
                      "<row r=\"4\"><c r=\"A4\"/></row>" + xRow(5, xText("B5", "")) + romaXlsx(8) +
                      xRow(9, "") + xRow(1048576, ""))
            << int(Format::Xlsx) << QList<QuestionRecord>{Roma, Roma} << QList<qsizetype>{3, 8}
            << qsizetype(5) << ours;
        // The two repeated empty rows are rows 2 and 3, so Roma starts at row 4. The row repeated
        // twice gives two questions, on rows 5 and 6.
        QTest::newRow("ods: blank and repeated rows")
            << odsOf(odsTable(header(Format::Ods) +
                              "<table:table-row table:number-rows-repeated=\"2\">"
                              "<table:table-cell table:number-columns-repeated=\"1024\"/>"
                              "</table:table-row>" +
                              romaOds() + romaOds(" table:number-rows-repeated=\"2\"") +
                              odsRow({odsString("<text:p/>")}) +
                              "<table:table-row table:number-rows-repeated=\"1048570\">"
                              "<table:table-cell table:number-columns-repeated=\"16384\"/>"
                              "</table:table-row>"))
            << int(Format::Ods) << QList<QuestionRecord>{Roma, Roma, Roma}
            << QList<qsizetype>{4, 5, 6} << qsizetype(2) << ours;

        // Texts: the runs of a rich text without its phonetic run, escapes,
        // a boolean, a formula's result; in .ods collapsed white space,
        // text:s, line breaks and paragraphs (one line each, joined by the
        // question checks), a comment left out, a repeated cell.
        QTest::newRow("xlsx: rich text, escapes, boolean, formula")
            << xlsxOf(header(Format::Xlsx) +
                          xRow(2, "<c r=\"A2\" t=\"s\"><v>0</v></c>" +
                                      xText("B2", "_x0041__x005F_x0042_") + xText("C2", "b") +
                                      "<c r=\"D2\" t=\"b\"><v>1</v></c>"
                                      "<c r=\"E2\" t=\"str\"><f>A1</f><v>calcolata</v></c>" +
                                      xNumber("F2", "4") + xNumber("G2", "1.5E1")),
                      "<si><r><t>Prima parte,</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">"
                      " seconda</t></r><rPh sb=\"0\" eb=\"1\"><t>fonetica</t></rPh></si>")
            << int(Format::Xlsx)
            << QList<QuestionRecord>{q("Prima parte, seconda",
                                       {"A_x0042_", "b", "VERO", "calcolata"}, 4, 15)}
            << QList<qsizetype>{2} << qsizetype(0) << ours;
        // The leading spaces and the newline inside the paragraph collapse to single spaces, while
        // text:s c="2" keeps two. The line break and the start of the second paragraph each become
        // one space, which gives "Due righe e un  a capo finale". The annotation "nota" is left
        // out, the repeated cell fills two answers, and the "Altro" table is never read.
        QTest::newRow("ods: spaces, line breaks, paragraphs, comment, repeated cell")
            << odsOf(
                   odsTable(
                       header(Format::Ods) +
                       odsRow({odsString("<text:p>  Due\n   righe<text:line-break/>e "
                                         "<text:span>un</text:span><text:s text:c=\"2\"/>a  "
                                         "capo</text:p><text:p>finale</text:p>"),
                               "<table:table-cell office:value-type=\"string\"><office:annotation>"
                               "<text:p>nota</text:p></office:annotation><text:p><text:s/>x"
                               "<text:s/></text:p></table:table-cell>",
                               "<table:table-cell table:number-columns-repeated=\"2\" "
                               "office:value-type=\"string\"><text:p>uguale</text:p>"
                               "</table:table-cell>",
                               odsText("fine"), odsFloat("2"), odsFloat("5")})) +
                   "<table:table table:name=\"Altro\">" + romaOds() + "</table:table>")
            << int(Format::Ods)
            << QList<QuestionRecord>{q("Due righe e un  a capo finale",
                                       {" x ", "uguale", "uguale", "fine"}, 2, 5)}
            << QList<qsizetype>{2} << qsizetype(0) << ours;
        // Roma must be found even though the first sheet in the workbook's order lives in
        // sheet2.xml.
        QTest::newRow("xlsx: the first sheet in the workbook's order")
            << xlsxOf(header(Format::Xlsx) + romaXlsx(2), {}, true) << int(Format::Xlsx)
            << QList<QuestionRecord>{Roma} << QList<qsizetype>{2} << qsizetype(0) << ours;
    }
    void readsSheetsWrittenElsewhere() {
        QFETCH(QByteArray, file);
        QFETCH(int, format);
        QFETCH(QList<QuestionRecord>, expected);
        QFETCH(QList<qsizetype>, rows);
        QFETCH(qsizetype, blankRows);
        QFETCH(QStringList, columns);
        const ImportReport report = QuestionFormat::read(Format(format), file);
        // refusedLines is shown on failure, so a wrong refusal says which row and why.
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join(u'\n')));
        QCOMPARE(report.questions, expected);
        QCOMPARE(report.rows, rows);
        QCOMPARE(report.blankRowsSkipped, blankRows);
        QCOMPARE(report.columns, columns);
        // A header is reported as skipped exactly when header columns are expected.
        QCOMPARE(report.headerSkipped, !columns.isEmpty());
    }

    // Files that are no sheet, or a broken or hostile one, are refused whole
    // with a message that says why; nothing of them is imported.
    void refusesBrokenFiles_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray xlsx = QuestionFormat::write(Format::Xlsx, trickyList());
        const QByteArray ods = QuestionFormat::write(Format::Ods, trickyList());
        const QByteArray csv = QuestionFormat::write(Format::Csv, trickyList());
        // A valid archive that holds neither a workbook nor content.xml.
        const QByteArray other = zipOf({{"leggimi.txt", "ciao"}});
        const int X = int(Format::Xlsx), O = int(Format::Ods);

        QTest::newRow("xlsx: empty") << X << QByteArray() << "vuoto";
        QTest::newRow("ods: empty") << O << QByteArray() << "vuoto";
        QTest::newRow("xlsx: a CSV") << X << csv << "non è un archivio zip";
        QTest::newRow("ods: a CSV") << O << csv << "non è un archivio zip";
        QTest::newRow("xlsx: cut in half") << X << xlsx.left(xlsx.size() / 2) << "zip";
        QTest::newRow("ods: cut in half") << O << ods.left(ods.size() / 2) << "zip";
        QTest::newRow("xlsx: an ods") << X << ods << "OpenDocument (.ods)";
        QTest::newRow("ods: an xlsx") << O << xlsx << "Excel (.xlsx)";
        QTest::newRow("xlsx: another zip") << X << other << "manca la cartella di lavoro";
        QTest::newRow("ods: another zip") << O << other << "manca content.xml";
        // Changes 64 bytes, starting 200 bytes past the first "content.xml" in the archive, so the
        // archive still opens but that entry can no longer be read.
        QByteArray damaged = ods;
        const qsizetype middle = damaged.indexOf("content.xml") + 200;
        for (qsizetype i = middle; i < middle + 64 && i < damaged.size(); ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        QTest::newRow("ods: damaged inside") << O << damaged << "leggibile";
        // The <c> element is never closed, so the sheet's XML is malformed.
        QTest::newRow("xlsx: XML not closed")
            << X << xlsxOf("<row r=\"1\"><c r=\"A1\"><v>1</v></row>") << "non è XML valido";
        // The cell refers to shared string 7, but the shared strings part is empty.
        QTest::newRow("xlsx: a shared text that is not there")
            << X << xlsxOf(xRow(1, "<c r=\"A1\" t=\"s\"><v>7</v></c>")) << "testo che non c'è";
        // 50 << 20 is 52,428,800 characters in one shared string, far beyond the 32767 a cell may
        // hold.
        QTest::newRow("xlsx: a cell of 50 MB")
            << X
            << xlsxOf(xRow(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"),
                      "<si><t>" + QByteArray(50 << 20, 'a') + "</t></si>")
            << "più di 32767 caratteri";
        QTest::newRow("ods: a cell of 50 MB")
            << O << odsOf(odsTable(odsRow({odsText(QByteArray(50 << 20, 'a'))})))
            << "più di 32767 caratteri";
        // The row number 2000000 is beyond the last of 1048576 rows a sheet may have.
        QTest::newRow("xlsx: a row beyond the last")
            << X << xlsxOf(header(Format::Xlsx) + romaXlsx(2000000)) << "più di 1048576 righe";
        // A repeat count of 2000000 reaches past the row limit without writing those rows out.
        QTest::newRow("ods: rows repeated beyond the last")
            << O
            << odsOf(odsTable(header(Format::Ods) +
                              romaOds(" table:number-rows-repeated=\"2000000\"")))
            << "più di 1048576 righe";
        // A header with the unknown column "Tipo" refuses the whole file, including the Roma row
        // below it.
        QTest::newRow("xlsx: a header with an unknown column")
            << X << xlsxOf(xRow(1, xText("A1", "Domanda") + xText("B1", "Tipo")) + romaXlsx(2))
            << "«Tipo»";
        // The header lacks the difficulty column, and the refusal must name it.
        QTest::newRow("ods: a header without the difficulty")
            << O
            << odsOf(odsTable(odsRow({odsText("Domanda"), odsText("Risposta A"),
                                      odsText("Risposta B"), odsText("Risposta C"),
                                      odsText("Risposta D"), odsText("Risposta corretta")}) +
                              romaOds()))
            << "«Difficoltà»";
    }
    void refusesBrokenFiles() {
        QFETCH(int, format);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const ImportReport report = QuestionFormat::read(Format(format), file);
        // complete is false, not a partial import: no question of the file may come through.
        QVERIFY(!report.complete);
        QVERIFY(report.questions.isEmpty());
        // The expected reason only has to appear somewhere among the refused lines.
        const QString lines = report.refusedLines().join(u'\n');
        QVERIFY2(lines.contains(reason), qPrintable(lines));
    }

    // The window: "Esporta lista..." offers the spreadsheets first and writes
    // the one chosen; "Importa domande..." takes the format from the name.
    void windowExportsAndImportsSheets_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        // The upper-case ".ODS" in the second row checks that the extension is matched whatever
        // its case.
        QTest::newRow("xlsx") << "esportata.xlsx" << int(Format::Xlsx);
        QTest::newRow("ods") << "esportata.ODS" << int(Format::Ods);
    }
    void windowExportsAndImportsSheets() {
        QFETCH(QString, name);
        QFETCH(int, format);
        // The spreadsheet types come first in the export filter, with the Excel one leading.
        QVERIFY(ListExport::filter().startsWith(QStringLiteral("Foglio di calcolo Excel|*.xlsx|")));
        const QList<QuestionRecord> list = trickyList();
        // The file is read back with the row's format, so the name's extension alone must have
        // chosen what was written.
        ListExport::writeQuestions(path(name), list);
        QCOMPARE(QuestionFormat::read(Format(format), TestLists::bytes(path(name))).questions,
                 list);

        // The dialog gets ScriptedDialogs as its dialog provider.
        ScriptedDialogs dialogs;
        ImportDialog dialog(dialogs);
        QVERIFY(dialog.loadFile(path(name)));
        // loadFile must set the dialog's format from the file name's extension.
        QCOMPARE(int(dialog.format()), format);
        // The preview shows one table row per question, and the import button is enabled because
        // every row was accepted.
        QCOMPARE(dialog.previewTable()->rowCount(), int(list.size()));
        QVERIFY(dialog.importButton()->isEnabled());
    }

    // quorvo-lists: the format by extension or by --format; an export of a
    // list imported into a new list gives the same list file.
    void commandLineRoundTrip_data() {
        QTest::addColumn<QStringList>("exportArgs");
        QTest::addColumn<QStringList>("importArgs");
        QTest::newRow("xlsx by extension") << QStringList{"export", "lista.dom", "out.xlsx"}
                                           << QStringList{"import", "out.xlsx", "copia.dom"};
        // ".foglio" tells nothing, so --format decides; its value is given as "ods" once and "ODS"
        // once, to check that case does not matter.
        QTest::newRow("ods by --format")
            << QStringList{"export", "--format", "ods", "lista.dom", "out.foglio"}
            << QStringList{"import", "--format", "ODS", "out.foglio", "copia.dom"};
    }
    void commandLineRoundTrip() {
        QFETCH(QStringList, exportArgs);
        QFETCH(QStringList, importArgs);
        // The same list is written before each row, so both rows start from the same file.
        TestLists::writeList(path("lista.dom"), trickyList());
        // The old copy is removed, so the comparison can only pass if the import wrote the file
        // anew.
        QFile::remove(path("copia.dom"));
        Run r = quorvoLists(exportArgs);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = quorvoLists(importArgs);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The list imported from the export must match the original list file byte for byte.
        QCOMPARE(TestLists::bytes(path("copia.dom")), TestLists::bytes(path("lista.dom")));
        // A broken sheet changes nothing and says why.
        TestLists::writeBytes(path("rotto.xlsx"), "non un foglio");
        const QByteArray before = TestLists::bytes(path("copia.dom"));
        r = quorvoLists({"import", "rotto.xlsx", "copia.dom"});
        // A sheet that is not an archive ends the program with exit code 1 and leaves copia.dom as
        // it was.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("non è un archivio zip"), qPrintable(r.err));
        QCOMPARE(TestLists::bytes(path("copia.dom")), before);
    }

    // LibreOffice Calc reads our exports as we wrote them: every text a text
    // cell showing exactly the list's text, every number a number.
    void libreOfficeReadsOurExports_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("inFilter");
        // Our sheets are opened with LibreOffice's default import filter.
        QTest::newRow("xlsx") << int(Format::Xlsx) << QString();
        QTest::newRow("ods") << int(Format::Ods) << QString();
        // The CSV as an author opens it: ';', UTF-8, quoted fields as text.
        QTest::newRow("csv") << int(Format::Csv) << "CSV:59,34,76,1,,1040,true,false";
    }
    // Our export of each format is turned into LibreOffice's CSV, and every cell is compared with
    // the list it came from.
    void libreOfficeReadsOurExports() {
        if (m_office.isEmpty())
            QSKIP(qPrintable(m_officeMissing));
        QFETCH(int, format);
        QFETCH(QString, inFilter);
        const QList<QuestionRecord> list = trickyList();
        // The extension is picked from the list by the format's value, so the list's order must
        // follow the Format enumeration.
        const QString name = QStringLiteral("nostra-%1.%2")
                                 .arg(format)
                                 .arg(QStringList{"csv", "txt", "gift", "xlsx", "ods"}[format]);
        TestLists::writeBytes(path(name), QuestionFormat::write(Format(format), list));
        const QString csv = toCsv(path(name), inFilter);
        QVERIFY(!csv.isEmpty());
        const QList<QList<CsvField>> rows = parseCsv(TestLists::bytes(csv));
        // One header row plus one row per question.
        QCOMPARE(rows.size(), list.size() + 1);
        // The header cells are quoted, so LibreOffice read every header name as text.
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(rows[0][c].text, CsvFormat::header()[c]);
            QVERIFY(rows[0][c].quoted);
        }
        for (int r = 0; r < list.size(); ++r) {
            const QList<CsvField>& row = rows[r + 1];
            QCOMPARE(row.size(), qsizetype(7));
            const QuestionRecord& want = list[r];
            const QStringList texts = {want.question, want.answers[0], want.answers[1],
                                       want.answers[2], want.answers[3]};
            for (int c = 0; c < 5; ++c) {
                // A text cell must show exactly the list's text: "007" keeps its zeros, and
                // "=SUM(A1)" stays text instead of a formula.
                QCOMPARE(row[c].text, texts[c]);
                // A text cell is quoted; an empty cell has nothing to quote.
                QCOMPARE(row[c].quoted, !texts[c].isEmpty());
            }
            // The numbers must show as ListText::formatNumber writes them, and unquoted, which
            // means LibreOffice read them as numbers.
            QCOMPARE(row[5].text, ListText::formatNumber(want.correct));
            QCOMPARE(row[6].text, ListText::formatNumber(want.difficulty));
            QVERIFY(!row[5].quoted && !row[6].quoted);
        }
    }

    // LibreOffice's own exports of a sheet typed by an author import exactly:
    // a CSV typed in a text editor, and an .ods with texts that look like
    // numbers and number cells, each saved by LibreOffice as .xlsx, .ods and
    // CSV.
    void libreOfficeSheetsImportExactly_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QList<QuestionRecord>>("expected");
        // Texts an author might type, all free of commas and quotes, so that they can be joined
        // into a CSV without quoting.
        const QList<QuestionRecord> typed = {
            Roma,
            q("Chi scrisse «I promessi sposi»?", {"Manzoni", "Leopardi", "Foscolo", "Verga"}, 1, 5),
            q("Quale città è più a nord?", {"Bari", "Bolzano", "Perugia", "Città di Castello"}, 2,
              15)};
        // Texts that look like numbers, booleans, formulas or money, and spaces at the ends and
        // doubled inside.
        const QList<QuestionRecord> tricky = {
            q("007", {"1/2", "1e5", "+39", "50%"}, 1, 1),
            q("  Spazi  doppi e dietro ", {" a", "TRUE", "=SUM(A1)", "€ 1,20"}, 4, 9)};
        // Each source is saved by LibreOffice in each of the three formats, which gives six rows.
        for (const auto& [ext, filter] :
             {std::pair{"xlsx", "xlsx:Calc MS Excel 2007 XML"}, std::pair{"ods", "ods"},
              std::pair{"csv", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true,true"}}) {
            QTest::addRow("typed CSV to %s", ext) << "autore.csv" << filter << ext << typed;
            QTest::addRow("hand-made ods to %s", ext) << "autore.ods" << filter << ext << tricky;
        }
    }
    void libreOfficeSheetsImportExactly() {
        if (m_office.isEmpty())
            QSKIP(qPrintable(m_officeMissing));
        QFETCH(QString, source);
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        QFETCH(QList<QuestionRecord>, expected);
        QString inFilter;
        // The CSV is joined with plain commas and no quoting, as typed in an editor; this works
        // only because the typed texts hold no comma, quote or line break.
        if (source.endsWith(QLatin1String(".csv"))) {
            QByteArray typed = "Domanda,Possibilità 1,Possibilità 2,Possibilità 3,Possibilità 4,"
                               "Risposta corretta,Difficoltà\n";
            for (const QuestionRecord& r : expected)
                typed +=
                    QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                        .arg(r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3])
                        .arg(r.correct)
                        .arg(r.difficulty)
                        .toUtf8();
            TestLists::writeBytes(path(source), typed);
            // The input filter tells LibreOffice the typed CSV's separator, quote and encoding.
            inFilter = QStringLiteral("CSV:44,34,76,1");
        } else {
            // The .ods is built with our header, text cells for the texts and float cells for the
            // numbers.
            QByteArray rows = header(Format::Ods);
            for (const QuestionRecord& r : expected) {
                QList<QByteArray> cells;
                for (const QString& t :
                     {r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3]}) {
                    QByteArray p = t.toHtmlEscaped().toUtf8();
                    // Spaces as a writer of the format puts them.
                    QByteArray out;
                    for (qsizetype i = 0; i < p.size(); ++i) {
                        // A space at the start or end, or right after another space, would be
                        // collapsed by a reader of the format, so it is written as <text:s/>. For
                        // example, "  Spazi  doppi e dietro " gets <text:s/> for both leading
                        // spaces, for the second space between "Spazi" and "doppi", and for the
                        // trailing one.
                        const bool collapsible =
                            p[i] == ' ' && (i == 0 || i + 1 == p.size() || p[i - 1] == ' ');
                        out += collapsible ? QByteArray("<text:s/>") : QByteArray(1, p[i]);
                    }
                    cells.append(odsText(out));
                }
                // The correct answer and difficulty go in as number cells, not as text.
                cells.append(odsFloat(QByteArray::number(r.correct)));
                cells.append(odsFloat(QByteArray::number(r.difficulty)));
                rows += odsRow(cells);
            }
            TestLists::writeBytes(path(source), odsOf(odsTable(rows)));
        }
        // LibreOffice opens the author's sheet and saves it in the format
        // under test: the file read is LibreOffice's own.
        const QString own = convert(path(source), filter, extension, inFilter);
        QVERIFY(!own.isEmpty());
        const ImportReport report =
            QuestionFormat::read(*QuestionFormat::fromPath(own), TestLists::bytes(own));
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join(u'\n')));
        // The describe comparison runs first, so a failure shows the differing field as text
        // before the list comparison runs.
        QCOMPARE(describe(report.questions), describe(expected));
        QCOMPARE(report.questions, expected);
    }
};

QTEST_MAIN(TestExchangeSheets)
#include "test_exchange_sheets.moc"

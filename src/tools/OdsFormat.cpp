/*
 * Writes a question list as an ods zip archive and reads the first table of such an archive back.
 * Writing builds three parts: the stored mimetype, a manifest, and content.xml, where content()
 * writes the CSV header row and then one row per record. In each row, writeTextCell and
 * writeParagraph turn the question and every answer into string cells, and writeNumberCell turns
 * correct and difficulty into float cells. Reading opens content.xml through SheetArchive::Part,
 * and Reader::run walks its elements, keeping count of table depth, row number, row repeat and
 * column. Each cell goes to readCell, which reads it to its end, and every cell and row end is
 * handed to SheetTable. Writing reports problems by throwing ListError; reading reports them
 * through SheetTable::stop into the ImportReport.
 */
#include "OdsFormat.h"

#include "CsvFormat.h"
#include "ListError.h"
#include "ListText.h"
#include "SheetArchive.h"
#include "SheetTable.h"

#include <QBuffer>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>

namespace OdsFormat {

namespace {

// Namespace URIs used both to match elements while reading and, with the prefixes office, table,
// text and manifest, while writing; MimeType is both the stored mimetype part and the manifest's
// root media type.
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString ManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString MimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");

// LF, CR and the two Unicode separators U+2028 and U+2029 are each written as text:line-break.
bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// A text as the content of one paragraph. Spaces that a reader would
// collapse (at either end, or more than one) go as text:s, tabs as text:tab,
// line breaks as text:line-break.
void writeParagraph(QXmlStreamWriter& xml, const QString& text, qsizetype question) {
    xml.writeStartElement(TextNs, QStringLiteral("p"));
    const qsizetype n = text.size();
    // plain marks where the pending run of ordinary characters starts, and flush writes
    // text[plain, end) as one character node, so plain text is written in batches rather than one
    // character at a time.
    qsizetype plain = 0; // start of the characters not yet written
    auto flush = [&](qsizetype end) {
        if (end > plain)
            xml.writeCharacters(QStringView(text).sliced(plain, end - plain).toString());
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            qsizetype j = i;
            while (j < n && text[j] == u' ')
                ++j;
            // Only a lone space with an ordinary character on both sides stays in the text: for "a
            // b", i=1, j=2, and the neighbours are 'a' and 'b', so it is passed over. Two spaces,
            // a space at either end, or a space next to a tab or a break becomes text:s.
            const bool single = j - i == 1 && i > 0 && j < n;
            if (single && text[i - 1] != u'\t' && !isLineBreak(text[i - 1].unicode()) &&
                text[j] != u'\t' && !isLineBreak(text[j].unicode())) {
                i = j;
                continue;
            }
            flush(i);
            xml.writeEmptyElement(TextNs, QStringLiteral("s"));
            // The c attribute is written only for runs longer than one, so "a   b" gives "a", then
            // text:s with c="3", then "b".
            if (j - i > 1)
                xml.writeAttribute(TextNs, QStringLiteral("c"), QString::number(j - i));
            plain = i = j;
        } else if (c == u'\t') {
            flush(i);
            xml.writeEmptyElement(TextNs, QStringLiteral("tab"));
            plain = ++i;
        } else if (isLineBreak(c)) {
            flush(i);
            xml.writeEmptyElement(TextNs, QStringLiteral("line-break"));
            // CR followed by LF is one break: for "a\r\nb" i goes from 1 to 3, and only one
            // text:line-break is written.
            i += c == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
            plain = i;
        } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            throw ListError(QStringLiteral("La domanda %1 ha un carattere di controllo (codice "
                                           "%2) che un foglio ods non può contenere: il foglio "
                                           "non è stato scritto.")
                                .arg(question)
                                .arg(int(c)));
        } else {
            ++i;
        }
    }
    flush(n);
    xml.writeEndElement();
}

// An empty text gives a bare table-cell, with no value-type and no paragraph, which readCell reads
// back as an empty cell.
void writeTextCell(QXmlStreamWriter& xml, const QString& text, qsizetype question) {
    xml.writeStartElement(TableNs, QStringLiteral("table-cell"));
    if (!text.isEmpty()) {
        xml.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
        writeParagraph(xml, text, question);
    }
    xml.writeEndElement();
}

// office:value holds the shortest form that reads back as the same double, and the paragraph holds
// ListText::formatNumber's text; readCell takes the number from the first and the cell's text from
// the second.
void writeNumberCell(QXmlStreamWriter& xml, double value) {
    const QString text = ListText::formatNumber(value);
    xml.writeStartElement(TableNs, QStringLiteral("table-cell"));
    xml.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("float"));
    xml.writeAttribute(OfficeNs, QStringLiteral("value"),
                       QString::number(value, 'g', QLocale::FloatingPointShortest));
    xml.writeTextElement(TextNs, QStringLiteral("p"), text);
    xml.writeEndElement();
}

QByteArray content(std::span<const QuestionRecord> records) {
    QByteArray out;
    // About 600 bytes are reserved per record, plus 1024, to cut down how often out is regrown;
    // the writer reaches out through the QBuffer.
    out.reserve(qsizetype(records.size()) * 600 + 1024);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartDocument();
    xml.writeNamespace(OfficeNs, QStringLiteral("office"));
    xml.writeNamespace(TableNs, QStringLiteral("table"));
    xml.writeNamespace(TextNs, QStringLiteral("text"));
    xml.writeStartElement(OfficeNs, QStringLiteral("document-content"));
    xml.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(OfficeNs, QStringLiteral("body"));
    xml.writeStartElement(OfficeNs, QStringLiteral("spreadsheet"));
    xml.writeStartElement(TableNs, QStringLiteral("table"));
    xml.writeAttribute(TableNs, QStringLiteral("name"), QStringLiteral("Domande"));
    // One table-column element, repeated seven times, declares all of the table's columns.
    xml.writeEmptyElement(TableNs, QStringLiteral("table-column"));
    xml.writeAttribute(TableNs, QStringLiteral("number-columns-repeated"), QStringLiteral("7"));

    xml.writeStartElement(TableNs, QStringLiteral("table-row"));
    for (const QString& name : CsvFormat::header())
        writeTextCell(xml, name, 0);
    xml.writeEndElement();
    qsizetype number = 0;
    // number counts records from 1, so a control-character error names the question as the list
    // shows it; each row holds the question, every answer, then the two float cells.
    for (const QuestionRecord& r : records) {
        ++number;
        xml.writeStartElement(TableNs, QStringLiteral("table-row"));
        writeTextCell(xml, r.question, number);
        for (const QString& answer : r.answers)
            writeTextCell(xml, answer, number);
        writeNumberCell(xml, r.correct);
        writeNumberCell(xml, r.difficulty);
        xml.writeEndElement();
    }
    // writeEndDocument also closes every element still open: table, spreadsheet, body and
    // document-content.
    xml.writeEndDocument();
    return out;
}

// The manifest lists the root, with the spreadsheet media type and version, and content.xml.
QByteArray manifest() {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeNamespace(ManifestNs, QStringLiteral("manifest"));
    xml.writeStartElement(ManifestNs, QStringLiteral("manifest"));
    xml.writeAttribute(ManifestNs, QStringLiteral("version"), QStringLiteral("1.2"));
    auto entry = [&](const QString& path, const QString& type) {
        xml.writeEmptyElement(ManifestNs, QStringLiteral("file-entry"));
        xml.writeAttribute(ManifestNs, QStringLiteral("full-path"), path);
        if (path == QLatin1String("/"))
            xml.writeAttribute(ManifestNs, QStringLiteral("version"), QStringLiteral("1.2"));
        xml.writeAttribute(ManifestNs, QStringLiteral("media-type"), type);
    };
    entry(QStringLiteral("/"), MimeType);
    entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    xml.writeEndDocument();
    return out;
}

// ---- Reading ----

bool isCollapsible(QChar c) {
    // These are the XML white-space characters; within a paragraph's character data, a run of them
    // reads as one space.
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// How many times a row or a cell stands, at most limit: more than a sheet
// holds is the same as one past its end.
qsizetype repeatOf(const QXmlStreamReader& xml, QLatin1String name, qsizetype limit) {
    // A missing or unparsable value, or one below 2, counts as 1; a huge repeat of a trailing
    // empty row is cut to limit, so the counters that add it stay bounded.
    bool ok = false;
    const qsizetype n = xml.attributes().value(TableNs, name).toLongLong(&ok);
    return ok && n > 1 ? std::min(n, limit) : 1;
}

// Holds only references, so the archive and the table must outlive run; run is meant to be called
// once per Reader.
class Reader {
public:
    Reader(SheetArchive& zip, SheetTable& table) : m_zip(zip), m_table(table) {}

    void run() {
        SheetArchive::Part part(m_zip, QStringLiteral("content.xml"));
        // A zip without content.xml but with [Content_Types].xml is told apart as an xlsx file, so
        // the message can name the import that fits.
        if (!part.open()) {
            m_table.stop(
                m_zip.has(QStringLiteral("[Content_Types].xml"))
                    ? QStringLiteral("Il file è un foglio Excel (.xlsx), non ods: importarlo "
                                     "come foglio xlsx.")
                    : QStringLiteral("Il file è un archivio zip ma non un foglio ods: manca "
                                     "content.xml."));
            return;
        }
        QXmlStreamReader& xml = part.xml;
        int tableDepth = 0; // inside the first table: 1, deeper in a table of a cell: more
        bool tableDone = false;
        // row counts from 1, and rowRepeat and column are reset when each table-row starts.
        qsizetype row = 1, rowRepeat = 1, column = 0;
        bool inRow = false;
        while (part.next()) {
            if (xml.isStartElement()) {
                const QStringView n = xml.name();
                const bool inTableNs = xml.namespaceUri() == TableNs;
                if (inTableNs && n == u"table") {
                    // Once the first table has closed, the next top-level table ends the read. A
                    // deeper table only raises tableDepth, and its rows and cells are not matched,
                    // because those matches need depth 1.
                    if (tableDone && tableDepth == 0)
                        return; // only the first sheet is read
                    ++tableDepth;
                } else if (tableDepth == 1 && inTableNs && n == u"table-row") {
                    // With limit MaxRows + 1, any repeat count reaches past the last allowed row,
                    // so SheetTable still sees a row that goes beyond the sheet.
                    rowRepeat = repeatOf(xml, QLatin1String("number-rows-repeated"),
                                         SheetTable::MaxRows + 1);
                    column = 0;
                    inRow = true;
                } else if (tableDepth == 1 && inRow && inTableNs &&
                           (n == u"table-cell" || n == u"covered-table-cell")) {
                    const qsizetype times = repeatOf(xml, QLatin1String("number-columns-repeated"),
                                                     SheetTable::MaxColumns + 1);
                    if (!readCell(part, column, times))
                        return;
                    // column stops at MaxColumns + 1, one past the last column, however many
                    // repeated cells follow.
                    column = std::min(column + times, SheetTable::MaxColumns + 1);
                }
            } else if (xml.isEndElement() && xml.namespaceUri() == TableNs) {
                const QStringView n = xml.name();
                if (n == u"table") {
                    // tableDone is set only when the outermost table closes.
                    if (--tableDepth == 0)
                        tableDone = true;
                } else if (tableDepth == 1 && n == u"table-row") {
                    inRow = false;
                    // endRow gets the row number and how many times the row stands; a false return
                    // ends the read at once.
                    if (!m_table.endRow(row, rowRepeat))
                        return;
                    // row stops at MaxRows + 2, so repeated rows cannot overflow it and any later
                    // row is still past the last one.
                    row = std::min(row + rowRepeat, SheetTable::MaxRows + 2);
                }
            }
        }
        // The loop ends at the end of the stream or on an error; only a non-empty part.error is
        // reported.
        if (!part.error().isEmpty())
            m_table.stop(
                QStringLiteral("Il file non è un foglio ods leggibile: %1.").arg(part.error()));
    }

private:
    // Every length check in readCell ends here: the cell and the whole import are refused.
    void tooLong() {
        m_table.stop(QStringLiteral("Il file ha un testo di più di %1 caratteri, più di quanti "
                                    "ne tenga una cella: non è un foglio di calcolo valido.")
                         .arg(SheetTable::MaxCellText));
    }

    // Reads a cell from its start to its end and gives it times to the row.
    bool readCell(SheetArchive::Part& part, qsizetype column, qsizetype times) {
        QXmlStreamReader& xml = part.xml;
        // The attributes are copied because reading on moves the reader past this start element.
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = a.value(OfficeNs, QLatin1String("value-type")).toString();
        std::optional<double> number;
        // Float, percentage and currency cells take their number from office:value; when that is
        // missing or unparsable, the cell is read as text only.
        if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
            type == QLatin1String("currency")) {
            bool ok = false;
            const double v = a.value(OfficeNs, QLatin1String("value")).toDouble(&ok);
            if (ok)
                number = v;
        } else if (type == QLatin1String("boolean")) {
            // A boolean cell counts as 1 for "true" and as 0 for any other value.
            number = a.value(OfficeNs, QLatin1String("boolean-value")) == u"true" ? 1 : 0;
        }
        // Whenever office:string-value is present, it wins over the paragraphs, even when empty;
        // hasStringValue tells an empty attribute from a missing one.
        const bool hasStringValue = a.hasAttribute(OfficeNs, QStringLiteral("string-value"));
        QString text = a.value(OfficeNs, QLatin1String("string-value")).toString();

        // The paragraphs of the cell, one a line; white space collapsed as
        // OpenDocument says: runs of it make one space, none at the start of
        // a paragraph; text:s, text:tab and text:line-break are kept. A space
        // at the end stays, as LibreOffice writes and reads it ("dietro ").
        QString shown;
        // depth counts the open elements from the cell's own start, which is 1, and the loop ends
        // when the cell's end brings it to 0. paragraphDepth is the depth of the open top-level
        // paragraph; skipDepth counts the elements inside a skipped subtree.
        int depth = 1, paragraphDepth = 0, skipDepth = 0;
        qsizetype paragraphStart = 0;
        bool collapsed = false; // the last character is a collapsible space
        bool paragraphs = false;
        while (depth > 0) {
            // The cell's end element should come before the stream runs out; a stream with no
            // error that ends mid-cell is reported as ending halfway.
            if (!part.next()) {
                m_table.stop(QStringLiteral("Il file non è un foglio ods leggibile: %1.")
                                 .arg(part.error().isEmpty() ? QStringLiteral("finisce a metà")
                                                             : part.error()));
                return false;
            }
            if (xml.isStartElement()) {
                ++depth;
                if (skipDepth > 0) {
                    ++skipDepth;
                    continue;
                }
                const QStringView n = xml.name();
                // Annotations, notes, ruby text, frames and nested tables are skipped whole, in
                // any namespace, with all their text.
                if (n == u"annotation" || n == u"note" || n == u"ruby-text" || n == u"frame" ||
                    n == u"table") {
                    skipDepth = 1;
                } else if (xml.namespaceUri() == TextNs && (n == u"p" || n == u"h") &&
                           paragraphDepth == 0) {
                    if (paragraphs)
                        shown.append(QLatin1Char('\n'));
                    paragraphs = true;
                    paragraphStart = shown.size();
                    paragraphDepth = depth;
                    collapsed = false;
                } else if (paragraphDepth > 0 && xml.namespaceUri() == TextNs) {
                    if (n == u"s") {
                        bool ok = false;
                        const qsizetype c =
                            xml.attributes().value(TextNs, QLatin1String("c")).toLongLong(&ok);
                        // A missing or non-positive c counts as one space. The length is checked
                        // before the spaces are built, so a huge c never allocates a huge string.
                        const qsizetype count = ok && c > 0 ? c : 1;
                        if (shown.size() + count > SheetTable::MaxCellText) {
                            tooLong();
                            return false;
                        }
                        shown.append(QString(count, QLatin1Char(' ')));
                        collapsed = false;
                    } else if (n == u"tab") {
                        shown.append(QLatin1Char('\t'));
                        collapsed = false;
                    } else if (n == u"line-break") {
                        shown.append(QLatin1Char('\n'));
                        collapsed = false;
                    }
                }
            } else if (xml.isEndElement()) {
                // The paragraph closes when its own end element comes, which is checked before
                // depth is lowered.
                if (depth == paragraphDepth)
                    paragraphDepth = 0;
                --depth;
                if (skipDepth > 0)
                    --skipDepth;
            } else if (xml.isCharacters() && paragraphDepth > 0 && skipDepth == 0) {
                for (const QChar c : xml.text()) {
                    if (isCollapsible(c)) {
                        // A white-space character right after another, or at a paragraph's start,
                        // is dropped: "  a \n b" reads as "a b". A space from text:s clears
                        // collapsed, so a space right after it is kept.
                        if (collapsed || shown.size() == paragraphStart)
                            continue;
                        shown.append(QLatin1Char(' '));
                        collapsed = true;
                    } else {
                        shown.append(c);
                        collapsed = false;
                    }
                }
                // The check runs after a whole text node, so shown may pass the limit by one node
                // before the cell is refused.
                if (shown.size() > SheetTable::MaxCellText) {
                    tooLong();
                    return false;
                }
            }
        }
        // Without a string-value, the collapsed paragraphs become the text, so a number cell keeps
        // the text it shows alongside its value.
        if (!hasStringValue)
            text = std::move(shown);
        // A number cell with no shown text gets its shortest form as text, so 0.1 becomes "0.1".
        if (number && text.isEmpty())
            text = QString::number(*number, 'g', QLocale::FloatingPointShortest);
        if (text.size() > SheetTable::MaxCellText) {
            tooLong();
            return false;
        }
        if (text.isEmpty() && !number)
            return true; // an empty cell, however many times repeated
        // A cell past the last column is given once, for the row to be refused.
        const qsizetype last =
            std::min(column + times, std::max(column, SheetTable::MaxColumns) + 1);
        // For column 2 and times 3, last is 5, so columns 2 to 4 get the cell. When column is
        // already past MaxColumns, last is column + 1, so the cell is given just once.
        for (qsizetype c = column; c < last; ++c) {
            if (number)
                m_table.addNumber(c, *number, text);
            else
                m_table.addText(c, text);
        }
        return true;
    }

    SheetArchive& m_zip;
    SheetTable& m_table;
};

} // namespace

QByteArray write(std::span<const QuestionRecord> records) {
    // One row is left for the header, so a list of MaxRows questions is refused: with the header
    // it would need MaxRows + 1 rows.
    if (qsizetype(records.size()) >= SheetTable::MaxRows)
        throw ListError(QStringLiteral("La lista ha %1 domande, più di quante righe abbia un "
                                       "foglio di calcolo (%2 oltre l'intestazione): il foglio "
                                       "non è stato scritto.")
                            .arg(records.size())
                            .arg(SheetTable::MaxRows - 1));
    // The mimetype first and stored, as OpenDocument asks, so that the type
    // of the file can be read at a fixed place.
    const QByteArray out =
        SheetArchive::write({{QStringLiteral("mimetype"), MimeType.toLatin1()},
                             {QStringLiteral("META-INF/manifest.xml"), manifest()},
                             {QStringLiteral("content.xml"), content(records)}},
                            QStringLiteral("mimetype"));
    // An empty result from SheetArchive::write is taken as failure.
    if (out.isEmpty())
        throw ListError(QStringLiteral("Il foglio ods non è stato scritto: l'archivio non si può "
                                       "comporre."));
    return out;
}

ImportReport read(const QByteArray& bytes) {
    ImportReport report;
    report.encoding = QStringLiteral("ods");
    // table writes into report, so every refusal, from here or from Reader, ends up in the report
    // that is returned.
    SheetTable table(report);
    SheetArchive zip(bytes);
    if (!zip.isOpen()) {
        // An empty input and a non-empty input that is not a zip get different messages.
        table.stop(bytes.isEmpty()
                       ? QStringLiteral("Il file è vuoto: non è un foglio ods.")
                       : QStringLiteral("Il file non è un foglio ods: non è un archivio zip, "
                                        "come lo è ogni file .ods."));
        return report;
    }
    Reader(zip, table).run();
    return report;
}

} // namespace OdsFormat

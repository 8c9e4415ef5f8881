/*
 * Writes question records to an xlsx workbook through libxlsxwriter, and reads the first sheet of
 * an xlsx archive into an import report. Writing builds the book in a temporary folder with
 * Writer: one header row, then one row per question. The finished file is then read back as bytes.
 * Reading opens the bytes as a zip and follows the relationship files from the package root to the
 * workbook and on to its first sheet. It loads the shared strings before the sheet and feeds each
 * cell to a SheetTable, which records in the report any reason to stop. Text goes through
 * escapeText on the way out and unescapeText on the way in, so that a literal "_xHHHH_" survives a
 * round trip.
 */
#include "XlsxFormat.h"

#include "CsvFormat.h"
#include "ListError.h"
#include "SheetArchive.h"
#include "SheetTable.h"
#include "UserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

namespace XlsxFormat {

namespace {

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Whether text holds "_xHHHH_" at i.
bool escapeAt(const QString& text, qsizetype i) {
    // An escape needs seven units from i: '_', 'x', four hex digits and '_'. Checking the size
    // first keeps text[i + 6] in range, so a short "_x41_" at the end of a text is not taken for
    // an escape.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHex(text[k]))
            return false;
    return true;
}

// A private directory for libxlsxwriter's files, removed with them: the
// user's own (in memory where there is a runtime directory), else the
// system's temporary one.
std::unique_ptr<QTemporaryDir> workDirectory() {
    // UserDirs throws ListError when the private folder cannot be made. That case falls through to
    // the system's temporary directory below, and so does an invalid directory under the user's
    // base.
    try {
        const QString base = UserDirs::base();
        UserDirs::makePrivate(base);
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/xlsx-XXXXXX"));
        if (dir->isValid())
            return dir;
    } catch (const ListError&) {
    }
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        throw ListError(
            QStringLiteral("Non è stato possibile creare una cartella temporanea per il foglio: "
                           "%1.")
                .arg(dir->errorString()));
    return dir;
}

// Every libxlsxwriter failure other than an over-long string ends here, with the library's own
// message inside the error.
[[noreturn]] void failed(lxw_error error) {
    throw ListError(QStringLiteral("Il foglio xlsx non è stato scritto (%1).")
                        .arg(QString::fromUtf8(lxw_strerror(error))));
}

class Writer {
public:
    explicit Writer(const QString& path) {
        // libxlsxwriter's temporary files go into the folder of the output path, which is the
        // private directory from workDirectory. m_tmp owns the bytes that options.tmpdir points
        // at, and it lives as long as the book.
        const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
        m_tmp = dir;
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        options.tmpdir = m_tmp.data();
        options.use_zip64 = LXW_FALSE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            throw ListError(QStringLiteral("Il foglio xlsx non può essere preparato."));
        m_sheet = workbook_add_worksheet(m_book, "Domande");
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        // The column widths follow the layout that write uses: the question wide in column 0, the
        // four answers in 1 to 4, and the correct answer and difficulty in 5 and 6. Freezing one
        // row keeps the header in view while scrolling.
        worksheet_set_column(m_sheet, 0, 0, 60, nullptr);
        worksheet_set_column(m_sheet, 1, 4, 24, nullptr);
        worksheet_set_column(m_sheet, 5, 6, 16, nullptr);
        worksheet_freeze_panes(m_sheet, 1, 0);
    }
    // Closes a book that close() never reached, as when a write threw. Any error from this close
    // is dropped here.
    ~Writer() {
        if (m_book)
            workbook_close(m_book);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void text(lxw_row_t row, lxw_col_t column, const QString& text, bool header = false) {
        // An empty text leaves its cell unwritten.
        if (text.isEmpty())
            return;
        // m_utf8 holds the converted bytes of the current cell and is reused from cell to cell.
        m_utf8 = escapeText(text).toUtf8();
        const lxw_error e = worksheet_write_string(m_sheet, row, column, m_utf8.constData(),
                                                   header ? m_bold : nullptr);
        // row counts sheet rows from 0, with the header at row 0, so it is also the number of the
        // question counted from 1: the third question sits in row 3.
        if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw ListError(QStringLiteral("La domanda %1 ha un testo di più di %2 caratteri, "
                                           "più di quanti ne tenga una cella di un foglio di "
                                           "calcolo: il foglio non è stato scritto.")
                                .arg(row)
                                .arg(SheetTable::MaxCellText));
        if (e != LXW_NO_ERROR)
            failed(e);
    }
    void number(lxw_row_t row, lxw_col_t column, double value) {
        const lxw_error e = worksheet_write_number(m_sheet, row, column, value, nullptr);
        if (e != LXW_NO_ERROR)
            failed(e);
    }
    void close() {
        const lxw_error e = workbook_close(m_book);
        // m_book is cleared before the error is checked, so the destructor does not close the book
        // a second time after failed throws.
        m_book = nullptr;
        if (e != LXW_NO_ERROR)
            failed(e);
    }

private:
    QByteArray m_tmp;
    QByteArray m_utf8;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
};

// The text a number cell shows in a column of texts, as a sheet in the
// General format shows it: no decimals for a whole number.
QString shown(double value) {
    // This gives the shortest form that reads back the same value: 3.0 gives "3" and 0.25 gives
    // "0.25".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString attribute(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.attributes().value(name).toString();
}

// A relationship id: an attribute "id" in the relationships namespace, which
// differs between the two flavours of the format.
QString relationshipId(const QXmlStreamReader& xml) {
    // Matches the local name "id" in any namespace, so both namespace URIs of the format are
    // accepted. An id with no namespace is not taken as a relationship id.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// The part a relationship's target names, from the folder of its source.
QString resolve(const QString& folder, const QString& target) {
    // A leading slash names a part from the archive root. For example, folder "xl" with target
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "../media/a.png" from
    // "xl/drawings" is cleaned to "xl/media/a.png".
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
}

struct Relationship {
    QString type;
    QString target; // resolved
};

// The relationships of part, by id.
QHash<QString, Relationship> relationships(SheetArchive& zip, const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString name = part.mid(slash + 1);
    // Part "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels". The empty part
    // leaves both folder and name empty, which gives "_rels/.rels", the package's own
    // relationships.
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
                         QStringLiteral("_rels/") + name + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    QXmlStreamReader xml(zip.readSmall(rels, 16 << 20));
    while (!xml.atEnd()) {
        xml.readNext();
        // External targets name things outside the archive and are left out, so every target in
        // the result is a path within the archive.
        if (xml.isStartElement() && xml.name() == u"Relationship" &&
            attribute(xml, QLatin1String("TargetMode")) != QLatin1String("External"))
            out.insert(attribute(xml, QLatin1String("Id")),
                       {attribute(xml, QLatin1String("Type")),
                        resolve(folder, attribute(xml, QLatin1String("Target")))});
    }
    return out;
}

class Reader {
public:
    Reader(SheetArchive& zip, SheetTable& table) : m_zip(zip), m_table(table) {}

    void run() {
        QString workbook = QStringLiteral("xl/workbook.xml");
        // The package relationships name the main workbook. When none has the officeDocument type,
        // the usual path is kept.
        for (const Relationship& r : relationships(m_zip, QString()))
            if (r.type.endsWith(QLatin1String("/officeDocument")))
                workbook = r.target;
        if (!m_zip.has(workbook)) {
            // An archive holding mimetype or content.xml is taken for an OpenDocument sheet, so
            // the message can point the user to the ods import.
            m_table.stop(m_zip.has(QStringLiteral("mimetype")) ||
                                 m_zip.has(QStringLiteral("content.xml"))
                             ? QStringLiteral("Il file è un foglio OpenDocument (.ods), non "
                                              "xlsx: importarlo come foglio ods.")
                             : QStringLiteral("Il file è un archivio zip ma non un foglio xlsx: "
                                              "manca la cartella di lavoro (%1).")
                                   .arg(workbook));
            return;
        }
        const QHash<QString, Relationship> rels = relationships(m_zip, workbook);
        const QString sheetId = firstSheet(workbook);
        // firstSheet may already have stopped the table because of a broken workbook part.
        if (m_table.stopped())
            return;
        if (sheetId.isEmpty() || !rels.contains(sheetId) || !m_zip.has(rels[sheetId].target)) {
            m_table.stop(QStringLiteral("Il file non è un foglio xlsx leggibile: la cartella di "
                                        "lavoro non ha un primo foglio che si possa trovare."));
            return;
        }
        // Shared strings are read before the sheet because cells of type s refer to them by index.
        // A failure there leaves the sheet unread.
        for (const Relationship& r : rels)
            if (r.type.endsWith(QLatin1String("/sharedStrings")) && !readSharedStrings(r.target))
                return;
        readSheet(rels[sheetId].target);
    }

private:
    void broken(const QString& why) {
        m_table.stop(QStringLiteral("Il file non è un foglio xlsx leggibile: %1.").arg(why));
    }

    QString firstSheet(const QString& workbook) {
        SheetArchive::Part part(m_zip, workbook);
        if (!part.open()) {
            broken(QStringLiteral("la parte %1 non si può estrarre").arg(workbook));
            return {};
        }
        // The first sheet element in the workbook's XML is the first sheet. Its relationship id is
        // then looked up among the workbook's relationships by run.
        while (part.next())
            if (part.xml.isStartElement() && part.xml.name() == u"sheet")
                return relationshipId(part.xml);
        if (!part.error().isEmpty())
            broken(part.error());
        return {};
    }

    // One text of the file: at most a cell's length once unescaped.
    bool append(QString& text, QStringView more) {
        // The limit is seven times a cell's length because each seven-unit escape "_xHHHH_"
        // unescapes to one unit. A raw text up to that size may therefore still fit once
        // unescaped; fits then checks the unescaped text against the cell limit itself.
        text.append(more);
        if (text.size() <= 7 * SheetTable::MaxCellText)
            return true;
        tooLong();
        return false;
    }
    bool fits(const QString& text) {
        if (text.size() <= SheetTable::MaxCellText)
            return true;
        tooLong();
        return false;
    }
    void tooLong() {
        m_table.stop(QStringLiteral("Il file ha un testo di più di %1 caratteri, più di quanti "
                                    "ne tenga una cella: non è un foglio di calcolo valido.")
                         .arg(SheetTable::MaxCellText));
    }

    bool readSharedStrings(const QString& name) {
        SheetArchive::Part part(m_zip, name);
        if (!part.open()) {
            broken(QStringLiteral("la parte %1 non si può estrarre").arg(name));
            return false;
        }
        QXmlStreamReader& xml = part.xml;
        QString text;
        bool inText = false;
        // Counts the open rPh elements. A t inside a phonetic run is left out of the string, while
        // the t elements of the rich-text runs of one si are joined together.
        int phonetic = 0;
        while (part.next()) {
            if (xml.isStartElement()) {
                if (xml.name() == u"si")
                    text.clear();
                else if (xml.name() == u"rPh")
                    ++phonetic;
                else if (xml.name() == u"t")
                    inText = phonetic == 0;
            } else if (xml.isCharacters()) {
                if (inText && !append(text, xml.text()))
                    return false;
            } else if (xml.isEndElement()) {
                if (xml.name() == u"t") {
                    inText = false;
                } else if (xml.name() == u"rPh") {
                    --phonetic;
                } else if (xml.name() == u"si") {
                    // MaxSharedStrings is 8 << 20, that is 8,388,608 entries, and the check runs
                    // before each further string is added.
                    if (m_strings.size() >= MaxSharedStrings) {
                        broken(QStringLiteral("ha più di %1 testi").arg(MaxSharedStrings));
                        return false;
                    }
                    QString s = unescapeText(text);
                    if (!fits(s))
                        return false;
                    m_strings.append(std::move(s));
                }
            }
        }
        if (!part.error().isEmpty()) {
            broken(part.error());
            return false;
        }
        return true;
    }

    // "BC12": column 54 (from 0); -1 when ref names no column.
    static qsizetype columnOf(QStringView ref) {
        // Worked example: for "BC12", B gives 2, then 2 * 26 + 3 for C gives 55, and less 1 that
        // is 54. The digit 1 ends the letters.
        qsizetype column = 0, letters = 0;
        for (const QChar c : ref) {
            const char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z')
                column = column * 26 + (u - u'A' + 1);
            else if (u >= u'a' && u <= u'z')
                column = column * 26 + (u - u'a' + 1);
            else
                break;
            // Five letters or more return SheetTable::MaxColumns instead of a larger number, which
            // also keeps column from growing without bound.
            if (++letters > 4)
                return SheetTable::MaxColumns;
        }
        return letters == 0 ? -1 : column - 1;
    }

    void endCell(qsizetype column, const QString& type, const QString& value,
                 const QString& inlineText) {
        // Type s: value is an index into the shared strings, which were already unescaped and
        // checked for length when they were read.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= m_strings.size()) {
                broken(QStringLiteral("una cella rimanda a un testo che non c'è"));
                return;
            }
            m_table.addText(column, m_strings[index]);
        } else if (type == QLatin1String("inlineStr")) {
            QString s = unescapeText(inlineText);
            if (fits(s))
                m_table.addText(column, std::move(s));
        } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                   type == QLatin1String("d")) {
            QString s = unescapeText(value);
            if (fits(s))
                m_table.addText(column, std::move(s));
        } else if (type == QLatin1String("b")) {
            // A boolean becomes the number 1 or 0, shown as the Italian VERO or FALSO.
            const bool yes = value.trimmed() == QLatin1String("1");
            m_table.addNumber(column, yes ? 1 : 0,
                              yes ? QStringLiteral("VERO") : QStringLiteral("FALSO"));
        } else if (!value.trimmed().isEmpty()) {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            if (ok)
                m_table.addNumber(column, number, shown(number));
            else
                m_table.addText(column, value);
        }
    }

    void readSheet(const QString& name) {
        SheetArchive::Part part(m_zip, name);
        if (!part.open()) {
            broken(QStringLiteral("la parte %1 non si può estrarre").arg(name));
            return;
        }
        QXmlStreamReader& xml = part.xml;
        qsizetype row = 0, column = 0, nextColumn = 0;
        QString type, value, inlineText;
        bool inRow = false, inValue = false, inInline = false, inText = false;
        int phonetic = 0;
        while (part.next()) {
            if (xml.isStartElement()) {
                const QStringView n = xml.name();
                if (n == u"row") {
                    bool ok = false;
                    // A row whose r attribute is missing or below 1 takes the next row the table
                    // expects.
                    row = attribute(xml, QLatin1String("r")).toLongLong(&ok);
                    if (!ok || row < 1)
                        row = m_table.nextRow();
                    inRow = true;
                    nextColumn = 0;
                } else if (n == u"c" && inRow) {
                    // A cell with no column in its reference comes right after the previous cell
                    // of its row; the first such cell of a row goes in column 0.
                    const qsizetype c = columnOf(attribute(xml, QLatin1String("r")));
                    column = c < 0 ? nextColumn : c;
                    type = attribute(xml, QLatin1String("t"));
                    value.clear();
                    inlineText.clear();
                } else if (n == u"v") {
                    inValue = true;
                } else if (n == u"is") {
                    inInline = true;
                } else if (n == u"rPh") {
                    ++phonetic;
                } else if (n == u"t" && inInline && phonetic == 0) {
                    inText = true;
                }
            } else if (xml.isCharacters()) {
                // Characters count toward value only inside v, and toward inlineText only inside a
                // t of is that is outside any phonetic run.
                if (inValue && !append(value, xml.text()))
                    return;
                if (inText && !append(inlineText, xml.text()))
                    return;
            } else if (xml.isEndElement()) {
                const QStringView n = xml.name();
                if (n == u"v") {
                    inValue = false;
                } else if (n == u"t") {
                    inText = false;
                } else if (n == u"is") {
                    inInline = false;
                } else if (n == u"rPh") {
                    --phonetic;
                } else if (n == u"c" && inRow) {
                    endCell(column, type, value, inlineText);
                    if (m_table.stopped())
                        return;
                    nextColumn = column + 1;
                } else if (n == u"row") {
                    inRow = false;
                    // endRow returns false when the table has stopped, and reading ends there.
                    if (!m_table.endRow(row))
                        return;
                }
            }
        }
        if (!part.error().isEmpty())
            broken(part.error());
    }

    static constexpr qsizetype MaxSharedStrings = qsizetype(8) << 20;

    SheetArchive& m_zip;
    SheetTable& m_table;
    QStringList m_strings;
};

} // namespace

QString escapeText(const QString& text) {
    // A text without "_x" cannot hold an escape and is returned as it is.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 7);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A literal "_xHHHH_" gets "_x005F", the escape of '_', in front of it. So "_x0041_" is
        // written as "_x005F_x0041_", which unescapeText turns back into "_x0041_".
        if (escapeAt(text, i))
            out.append(QLatin1String("_x005F"));
        out.append(text[i]);
    }
    return out;
}

QString unescapeText(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i)) {
            // The four hex digits give one UTF-16 unit. Then i += 6 and the loop's ++i together
            // step over all seven units of the escape.
            out.append(QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16))));
            i += 6;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

QByteArray write(std::span<const QuestionRecord> records) {
    // The header takes row 0, so at most MaxRows - 1 questions fit.
    if (qsizetype(records.size()) >= SheetTable::MaxRows)
        throw ListError(QStringLiteral("La lista ha %1 domande, più di quante righe abbia un "
                                       "foglio di calcolo (%2 oltre l'intestazione): il foglio "
                                       "non è stato scritto.")
                            .arg(records.size())
                            .arg(SheetTable::MaxRows - 1));
    const std::unique_ptr<QTemporaryDir> dir = workDirectory();
    const QString path = dir->filePath(QStringLiteral("domande.xlsx"));
    {
        Writer writer(path);
        const QStringList header = CsvFormat::header();
        for (int c = 0; c < header.size(); ++c)
            writer.text(0, lxw_col_t(c), header[c], true);
        lxw_row_t row = 1;
        for (const QuestionRecord& r : records) {
            writer.text(row, 0, r.question);
            for (int k = 0; k < 4; ++k)
                writer.text(row, lxw_col_t(1 + k), r.answers[std::size_t(k)]);
            // The correct answer and the difficulty are written as number cells, not as texts.
            writer.number(row, 5, r.correct);
            writer.number(row, 6, r.difficulty);
            ++row;
        }
        writer.close();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListError(QStringLiteral("Il foglio xlsx scritto non si può rileggere: %1.")
                            .arg(file.errorString()));
    return file.readAll();
}

ImportReport read(const QByteArray& bytes) {
    ImportReport report;
    // The report's encoding names the format as xlsx, since the text within the archive is decoded
    // as UTF-8 XML rather than detected.
    report.encoding = QStringLiteral("xlsx");
    SheetTable table(report);
    SheetArchive zip(bytes);
    if (!zip.isOpen()) {
        // Empty bytes get a message of their own, apart from bytes that are not a zip.
        table.stop(bytes.isEmpty()
                       ? QStringLiteral("Il file è vuoto: non è un foglio xlsx.")
                       : QStringLiteral("Il file non è un foglio xlsx: non è un archivio zip, "
                                        "come lo è ogni file .xlsx."));
        return report;
    }
    Reader(zip, table).run();
    return report;
}

} // namespace XlsxFormat

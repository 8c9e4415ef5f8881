/*
 * Exports the questions of a saved list to a file of another format. exportList asks for a path,
 * adds ".csv" when the name has no known extension, reads the records through ListFile and writes
 * them in the format the extension names. A failure while reading or writing arrives as ListError
 * and ends in a single error message; the list itself is never written.
 */
#include "ListExport.h"

#include "CountText.h"
#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "QuestionFormat.h"

#include <QFileInfo>

namespace ListExport {

namespace {

const QString Title = QStringLiteral("Esporta lista");

} // namespace

// Used as the save dialog's filter: each caption followed by its patterns, separated by '|'.
QString filter() {
    // A spreadsheet first: its cells keep every text as it is, where a CSV
    // opened in a spreadsheet may turn "007" or "1/2" into a number or a date.
    return QStringLiteral("Foglio di calcolo Excel|*.xlsx|Foglio di calcolo OpenDocument|*.ods|"
                          "File CSV|*.csv|Aiken|*.txt|GIFT|*.gift");
}

// "domande" becomes "domande.csv"; a name whose extension QuestionFormat knows, such as
// "domande.ods", is kept as it is.
QString withExtension(const QString& path) {
    if (QuestionFormat::fromPath(path))
        return path;
    return path + QStringLiteral(".csv");
}

void writeQuestions(const QString& path, const QList<QuestionRecord>& records) {
    const QuestionFormat::Format format =
        QuestionFormat::fromPath(path).value_or(QuestionFormat::Format::Csv);
    FileOps::current().replaceAtomically(path, QuestionFormat::write(format, records));
}

bool exportList(Dialogs& dialogs, const ScratchDir& scratch, const QString& listPath) {
    const QString chosen = dialogs.saveFile(
        Title, filter(), QFileInfo(listPath).completeBaseName() + QStringLiteral(".xlsx"));
    if (chosen.isEmpty())
        return false;
    const QString path = withExtension(chosen);
    try {
        // Reading and writing share one try, so a failure in either shows the same message.
        const QList<QuestionRecord> records = ListFile::read(scratch, listPath);
        writeQuestions(path, records);
        // CountText::count chooses the singular or plural text by records.size(); the following
        // arg fills in the file name.
        dialogs.message(Title,
                        CountText::count(records.size(),
                                         QStringLiteral("Esportata %1 domanda nel file %2."),
                                         QStringLiteral("Esportate %1 domande nel file %2."))
                            .arg(displayName(path)),
                        Dialogs::Icon::Information);
        return true;
    } catch (const ListError& e) {
        dialogs.message(Title,
                        e.message() + QStringLiteral(" Il file non è stato scritto; la "
                                                     "lista non è cambiata."),
                        Dialogs::Icon::Critical);
        return false;
    }
}

} // namespace ListExport

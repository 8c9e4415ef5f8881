#include "ListChange.h"

#include "FileOps.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"

StaleListError::StaleListError(const QString& path, QList<QuestionRecord> current,
                               ListFingerprint fingerprint)
    : ListError(QStringLiteral("La lista «%1» è stata modificata altrove (da un altro editor o "
                               "programma) ed è stata ricaricata.")
                    .arg(displayName(path))),
      m_current(std::move(current)), m_fingerprint(fingerprint) {}

namespace ListChange {

Result apply(const ScratchDir& scratch, const QString& path,
             const std::optional<ListFingerprint>& expected, const Edit& edit) {
    const ListLock lock(path);
    ListFingerprint found;
    Result result;
    result.records = ListFile::read(scratch, path, &found);
    if (expected && *expected != found)
        throw StaleListError(path, std::move(result.records), found);
    if (edit)
        edit(result.records);
    const QByteArray enciphered = ListFile::encipher(ListText::formatList(result.records));
    FileOps::current().replaceAtomically(path, enciphered);
    result.fingerprint = ListFingerprint::of(enciphered);
    return result;
}

ListFingerprint createEmpty(const QString& path, bool mustBeMissing) {
    requireRegularFile(path);
    const ListLock lock(path);
    requireRegularFile(path); // it may have appeared while we waited
    FileOps& fs = FileOps::current();
    if (mustBeMissing && fs.size(path) >= 0)
        return ListFingerprint::ofFile(path);
    fs.replaceAtomically(path, {});
    return ListFingerprint::of({});
}

} // namespace ListChange

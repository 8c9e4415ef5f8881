#include "ListFile.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "modCrypt.h"

#include <QFile>

void ConvertToWorkingCopy(const ScratchDir& scratch, const QString& path, ListFingerprint* seen)
{
    // A FIFO or a device is refused before anything opens it (a FIFO
    // would block the reader).
    requireRegularFile(path);
    FileOps& fs = FileOps::current();
    const qint64 n = fs.size(path);
    if (n < 0)
        throw ListError(QStringLiteral("Il file «%1» non esiste o non è leggibile.")
                            .arg(displayName(path)));
    QByteArray data;
    // A single byte is read too when its fingerprint is wanted: it is an
    // empty list, but another program may still change it.
    if (n >= 2 || (n == 1 && seen)) {
        data = fs.readAll(path);
        if (seen)
            *seen = ListFingerprint::of(data);
        if (data.size() < 2)
            data.clear();
        modCrypt::CryptBytes(data, modCrypt::ListKey);
    } else if (seen) {
        *seen = ListFingerprint::of({});
    }
    // The whole input is in memory before the working copy is replaced, so
    // path may be the working copy itself.
    fs.writeAll(scratch.workingCopy(), data);
}

namespace ListFile {

QList<QuestionRecord> read(const ScratchDir& scratch, const QString& path, ListFingerprint* seen)
{
    ScratchGuard guard({scratch.workingCopy()});
    ConvertToWorkingCopy(scratch, path, seen);
    return ListText::parseList(FileOps::current().readAll(scratch.workingCopy()));
}

QuestionRecord readUpTo(const ScratchDir& scratch, const QString& path, qsizetype index)
{
    ScratchGuard guard({scratch.workingCopy()});
    ConvertToWorkingCopy(scratch, path);
    auto file = FileOps::current().openForReading(scratch.workingCopy());
    RecordReader reader(file.get());
    QuestionRecord last;
    for (qsizetype k = 0; k <= index; ++k) {
        if (reader.atEnd())
            throw ListError(QStringLiteral("La lista è cambiata sul disco: la domanda %1 non c'è più.")
                                .arg(index + 1));
        last = reader.next();
    }
    return last;
}

QByteArray encipher(QByteArray plainText)
{
    modCrypt::CryptBytes(plainText, modCrypt::ListKey);
    return plainText;
}

void writePlain(const QString& path, const QByteArray& plainText)
{
    FileOps::current().replaceAtomically(path, encipher(plainText));
}

void write(const QString& path, const QList<QuestionRecord>& records)
{
    writePlain(path, ListText::formatList(records));
}

} // namespace ListFile

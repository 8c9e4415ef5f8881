#include "ListFile.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "modCrypt.h"

#include <QFile>

namespace {

// The bytes of the list file at path, still enciphered; a file of 0 or 1 byte
// gives none. seen, when given, receives the fingerprint of the file as it was
// read.
QByteArray readListFile(const QString& path, ListFingerprint* seen)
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
    } else if (seen) {
        *seen = ListFingerprint::of({});
    }
    return data;
}

QByteArray decipherFile(const QString& path, ListFingerprint* seen)
{
    QByteArray data = readListFile(path, seen);
    modCrypt::CryptBytes(data, modCrypt::ListKey);
    return data;
}

} // namespace

void ConvertToWorkingCopy(const ScratchDir& scratch, const QString& path, ListFingerprint* seen)
{
    const QByteArray data = decipherFile(path, seen);
    // The whole input is in memory before the working copy is replaced, so
    // path may be the working copy itself.
    FileOps::current().writeAll(scratch.workingCopy(), data);
}

namespace ListFile {

// Reading needs no working copy: the list is deciphered a block at a time and
// each block read while it is in the cache, so the plain text is never whole
// anywhere. A working copy an interrupted command left behind is removed all
// the same: no plain text stays after a command.
QList<QuestionRecord> read(const ScratchDir& scratch, const QString& path, ListFingerprint* seen)
{
    ScratchGuard guard({scratch.workingCopy()});
    return RecordReader(readListFile(path, seen), modCrypt::ListKey).readRest();
}

QuestionRecord readUpTo(const ScratchDir& scratch, const QString& path, qsizetype index)
{
    ScratchGuard guard({scratch.workingCopy()});
    RecordReader reader(readListFile(path, nullptr), modCrypt::ListKey);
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

#pragma once

#include "ListFingerprint.h"
#include "QuestionRecord.h"
#include "ScratchDir.h"
#include "modCrypt.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The one way to read and to change a list file.
//
// Reading deciphers the list in memory and reads the records from there; the
// working copy is for the commands that hand the plain text on (printing).
// Changing enciphers the complete new plain text and puts it at the list's
// path atomically: between two commands a list file is always complete, and
// after a failure it is byte-identical to before.

// Reads the file at path, runs the list cipher over its bytes and writes the
// result to the scratch directory's working copy, replacing any earlier one.
// A file of 0 or 1 byte gives an empty working copy. path may be the working
// copy itself. Throws ListError when path is missing or unreadable, or the
// working copy cannot be written. When seen is given, it receives the
// fingerprint of the bytes that were read, original the bytes themselves.
// Returns what was written.
QByteArray ConvertToWorkingCopy(const ScratchDir& scratch, const QString& path,
                                ListFingerprint* seen = nullptr, QByteArray* original = nullptr);

namespace ListFile {

// Deciphers the list at path and reads all its records, in memory; a leftover
// working copy is removed. Throws ListError when the list does not read to its
// end. seen, when given, receives the fingerprint of the file as it was read;
// bytes, when given, the file's bytes as they were read (enciphered).
QList<QuestionRecord> read(const ScratchDir& scratch, const QString& path,
                           ListFingerprint* seen = nullptr, QByteArray* bytes = nullptr);

// The records of the enciphered bytes of a list file, deciphered a block at a
// time while they are read: no deciphered copy of the whole list is made.
// Bytes of 0 or 1 byte are an empty list. Throws ListError like read.
QList<QuestionRecord> parse(const QByteArray& bytes);

// Enciphers a list text that is made a piece at a time, from its start.
class Encipherer {
public:
    Encipherer();

    // Appends the enciphered form of the next bytes of plain text to out.
    void encipher(QByteArrayView plain, QByteArray& out);

private:
    modCrypt::Cipher m_cipher;
};

// Formats records, enciphers them and puts them at path atomically, writing
// while it enciphers. Throws ListError, and leaves the list untouched, when a
// text cannot be written.
void write(const QString& path, const QList<QuestionRecord>& records);

// The enciphered list file of records (the list cipher over the records'
// plain text, one ListText::appendRecord each), made a block at a time: each block is formatted,
// enciphered into the result and hashed while it is in the cache, and the plain text is never whole
// anywhere. fingerprint, when given, receives the fingerprint of the result; write, when given, is
// handed the result piece by piece as it is made (a few megabytes at a time), so that the file can
// be written meanwhile. Throws ListError like appendRecord.
QByteArray encipherList(const QList<QuestionRecord>& records,
                        ListFingerprint* fingerprint = nullptr,
                        const std::function<void(QByteArrayView)>& write = {});

} // namespace ListFile

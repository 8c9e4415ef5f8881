#include "FileOps.h"

#include "ListError.h"
#include "ListLock.h"
#include "SystemFiles.h"
#include "WritePiece.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

FileOps g_realOps;
FileOps* g_current = nullptr;

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 AtomicPiece = WritePiece;

// The failures the user can do something about, each in its own words.
struct KnownError {
    int errnum;
    const char16_t* reason;
};
const KnownError KnownErrors[] = {
    {ENOSPC, u"il disco è pieno"},
#ifdef EDQUOT
    {EDQUOT, u"lo spazio su disco concesso all'utente è esaurito"},
#endif
    {EFBIG, u"il file supera la dimensione massima consentita"},
    {EACCES, u"permesso negato"},
    {EPERM, u"operazione non permessa"},
    {EROFS, u"il file system è in sola lettura"},
};

// what is the subject of the sentence ("La lettura del file", "Il
// salvataggio della lista"); the verb agrees with its article.
// savedErrno is errno right after the failing call: Qt does not always put
// the system's text in errorString() (a failed flush may say only "Unknown
// error").
[[noreturn]] void failOn(const QString& what, const QString& path, const QString& systemText,
                         int savedErrno = 0) {
    QString reason = fileErrorReason(systemText);
    if (reason == systemText && savedErrno != 0) {
        for (const KnownError& known : KnownErrors)
            if (known.errnum == savedErrno)
                reason = QString::fromUtf16(known.reason);
    }
    const bool masculine =
        what.startsWith(QLatin1String("Il ")) || what.startsWith(QLatin1String("Lo "));
    throw ListError(QStringLiteral("%1 «%2» non è %3: %4.")
                        .arg(what, displayName(path),
                             masculine ? QStringLiteral("riuscito") : QStringLiteral("riuscita"),
                             reason));
}

// Removes an earlier file first, so that a new one is created owner-only and
// a symlink planted under that name is never followed.
void removeExisting(const QString& path) {
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        failOn(QStringLiteral("La rimozione del file"), path,
               QStringLiteral("file in uso o cartella protetta"));
}

} // namespace

QString fileErrorReason(int errnum) {
    for (const KnownError& known : KnownErrors)
        if (known.errnum == errnum)
            return QString::fromUtf16(known.reason);
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString fileErrorReason(const QString& systemText) {
    // Qt words its file errors with the system's text of the error number.
    for (const KnownError& known : KnownErrors)
        if (systemText.contains(QString::fromLocal8Bit(std::strerror(known.errnum)),
                                Qt::CaseInsensitive))
            return QString::fromUtf16(known.reason);
    return systemText;
}

void requireRegularFile(const QString& path) {
    QString kind;
    switch (SystemFiles::kindOf(path)) {
    case SystemFiles::Kind::Missing:
    case SystemFiles::Kind::Regular:
        return;
    case SystemFiles::Kind::Directory:
        kind = QStringLiteral("una cartella");
        break;
    case SystemFiles::Kind::Fifo:
        kind = QStringLiteral("una FIFO");
        break;
    case SystemFiles::Kind::Device:
        kind = QStringLiteral("un dispositivo");
        break;
    case SystemFiles::Kind::Socket:
        kind = QStringLiteral("un socket");
        break;
    default:
        kind = QStringLiteral("un file speciale");
        break;
    }
    throw ListError(QStringLiteral("«%1» è %2, non un file di lista: non è stato usato.")
                        .arg(displayName(path), kind));
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
}

FileOps& FileOps::current() {
    return g_current ? *g_current : g_realOps;
}

FileOps* FileOps::setCurrent(FileOps* ops) {
    FileOps* previous = g_current;
    g_current = ops;
    return previous;
}

qint64 FileOps::size(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : -1;
}

QByteArray FileOps::readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("La lettura del file"), path, file.errorString(), errno);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failOn(QStringLiteral("La lettura del file"), path, file.errorString(), errno);
    return data;
}

void FileOps::writeAll(const QString& path, QByteArrayView data) {
    auto file = openForWriting(path);
    writeChecked(*file, data);
    file->close();
    if (file->error() != QFileDevice::NoError)
        failOn(QStringLiteral("La scrittura del file"), path, file->errorString(), errno);
}

std::unique_ptr<QFile> FileOps::openForReading(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        failOn(QStringLiteral("La lettura del file"), path, file->errorString(), errno);
    return file;
}

std::unique_ptr<QFile> FileOps::openForWriting(const QString& path) {
    removeExisting(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        failOn(QStringLiteral("La creazione del file"), path, file->errorString(), errno);
    return file;
}

void FileOps::remove(const QString& path) {
    removeExisting(path);
}

void FileOps::rename(const QString& from, const QString& to) {
    // Replaces the target in one step; QFile::rename would refuse.
    QString reason;
    bool crossDevice = false;
    if (SystemFiles::renameReplacing(from, to, &reason, &crossDevice))
        return;
    if (!crossDevice)
        failOn(QStringLiteral("Lo spostamento del file"), from, fileErrorReason(reason));
    // The two directories lie on different file systems: copy, then remove.
    // The source goes only once all of it is in place at the target, and the
    // copy goes through a temporary file beside the target, so that a failed
    // write never leaves a partial target.
    const QByteArray data = readAll(from);
    if (data.size() != QFileInfo(from).size())
        failOn(QStringLiteral("Lo spostamento del file"), from,
               QStringLiteral("il file non è stato letto per intero"));
    QTemporaryFile target(QFileInfo(to).absolutePath() + QStringLiteral("/.spostamento-XXXXXX"));
    if (!target.open())
        failOn(QStringLiteral("Lo spostamento del file"), from, target.errorString(), errno);
    writeChecked(target, data);
    if (!target.flush())
        failOn(QStringLiteral("Lo spostamento del file"), from, target.errorString(), errno);
    target.close();
    if (!SystemFiles::renameReplacing(target.fileName(), to, &reason))
        failOn(QStringLiteral("Lo spostamento del file"), from, fileErrorReason(reason));
    target.setAutoRemove(false);
    removeExisting(from);
}

void FileOps::keepAs(const QString& from, const QString& to) {
    const QFileInfo source(from);
    if (source.isSymLink() || !source.isFile())
        failOn(QStringLiteral("La copia del file"), from, QStringLiteral("non è un file normale"));
    if (SystemFiles::hardLink(from, to))
        return;
    // No links on this file system: a copy, made beside and renamed into
    // place once whole.
    QTemporaryFile copy(QFileInfo(to).absolutePath() + QStringLiteral("/.copia-XXXXXX"));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("La copia del file"), from, in.errorString(), errno);
    if (!copy.open())
        failOn(QStringLiteral("La copia del file"), from, copy.errorString(), errno);
    QByteArray buffer;
    for (;;) {
        buffer = in.read(AtomicPiece);
        if (in.error() != QFileDevice::NoError)
            failOn(QStringLiteral("La copia del file"), from, in.errorString(), errno);
        if (buffer.isEmpty())
            break;
        writeChecked(copy, buffer);
    }
    if (!copy.flush())
        failOn(QStringLiteral("La copia del file"), from, copy.errorString(), errno);
    copy.setPermissions(source.permissions());
    if (!copy.rename(to))
        failOn(QStringLiteral("La copia del file"), from, copy.errorString(), errno);
    copy.setAutoRemove(false);
}

void FileOps::writeShared(const QString& path, QByteArrayView data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        failOn(QStringLiteral("La scrittura del file"), path, file.errorString(), errno);
    writeChecked(file, data);
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        failOn(QStringLiteral("La scrittura del file"), path, reason, errno);
    }
}

namespace {

// The file of replaceAtomically: a temporary file beside path, renamed over
// it once everything is written and flushed.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path) : m_file(path), m_path(path) {
        m_file.setDirectWriteFallback(false);
        if (!m_file.open(QIODevice::WriteOnly))
            failOn(QStringLiteral("Il salvataggio della lista"), path, m_file.errorString(), errno);
    }

    // Written a few megabytes at a time, each piece handed to the disk at
    // once (a writeback hint): the disk writes while the rest is copied or
    // made, and the flush of commit() has only the last piece left to wait
    // for. The explicit flush matters too: commit() does not notice when the
    // data still buffered fails to reach the disk, and would put a truncated
    // list in place (disk full, file size limit).
    void write(QByteArrayView data) {
        for (qsizetype at = 0; at < data.size(); at += Piece) {
            const qsizetype n = std::min(Piece, data.size() - at);
            if (m_file.write(data.data() + at, n) != n || !m_file.flush()) {
                const int savedErrno = errno;
                const QString reason = m_file.errorString();
                m_file.cancelWriting();
                failOn(QStringLiteral("Il salvataggio della lista"), m_path, reason, savedErrno);
            }
            if (n >= Piece / 2)
                SystemFiles::startWriteback(m_file.handle(), m_written, n); // a hint only
            m_written += n;
            ListLock::keepAlive();
        }
    }

    void commit() {
        if (!m_file.commit())
            failOn(QStringLiteral("Il salvataggio della lista"), m_path, m_file.errorString(),
                   errno);
    }

    static constexpr qsizetype Piece = WritePiece;

private:
    QSaveFile m_file;
    QString m_path;
    qint64 m_written = 0;
};

} // namespace

void FileOps::replaceAtomically(const QString& path, QByteArrayView data) {
    AtomicFile file(path);
    file.write(data);
    file.commit();
}

void FileOps::replaceAtomicallyFrom(const QString& path, const Producer& produce) {
    AtomicFile file(path);
    produce([&file](QByteArrayView piece) { file.write(piece); });
    file.commit();
}

void writeChecked(QFile& file, QByteArrayView data) {
    if (data.isEmpty())
        return;
    if (file.write(data.data(), data.size()) != data.size())
        failOn(QStringLiteral("La scrittura del file"), file.fileName(), file.errorString(), errno);
}

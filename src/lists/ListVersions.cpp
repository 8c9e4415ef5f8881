#include "ListVersions.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "SystemFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>

namespace ListVersions {

namespace {

const QString VersionSuffix = QStringLiteral(".dom");
const QString InfoSuffix = QStringLiteral(".info");

// An information file larger than this is not ours.
constexpr qint64 MaxInfoBytes = 64 * 1024;

// A version file whose information never came (the program stopped in
// between) is removed once it is this old.
constexpr qint64 OrphanAfterMs = qint64(60) * 60 * 1000;

// The folder beside the list: ".quorvo-versioni/NAME.dom".
QString sharedFolder(const QString& listPath) {
    const QFileInfo key(ListLock::keyFor(listPath));
    return key.absolutePath() + QLatin1Char('/') + QLatin1String(FolderName) + QLatin1Char('/') +
           key.fileName();
}

// The per-user folder: one per list, named after a hash of its path.
QString userFolder(const QString& listPath) {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString key = ListLock::keyFor(listPath);
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir::cleanPath(data) + QStringLiteral("/quorvo-authoring/versioni/") +
           QString::fromLatin1(hash) + QLatin1Char('-') + QFileInfo(key).fileName();
}

// A folder we may read versions from: a real directory at every step below
// its parent's folder, never reached through a link.
bool isPlainFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    const QFileInfo parent(info.absolutePath());
    return !parent.isSymLink() && parent.isDir();
}

// Creates folder (and its parent) when missing; false when it cannot be used
// to keep versions: a link or a file in the way, or no right to write.
bool makeFolder(const QString& folder) {
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    if (parent.isSymLink() || (parent.exists() && !parent.isDir()))
        return false;
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return false;
    if (!info.exists() && !QDir().mkpath(folder))
        return false;
    return isPlainFolder(folder) && QFileInfo(folder).isWritable();
}

std::optional<Version> readInfo(const QString& infoFile) {
    const QFileInfo info(infoFile);
    if (info.isSymLink() || !info.isFile() || info.size() > MaxInfoBytes)
        return std::nullopt;
    QFile file(infoFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Version v;
    v.infoFile = infoFile;
    v.file = infoFile.chopped(InfoSuffix.size()) + VersionSuffix;
    v.time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs)
                 .toLocalTime();
    v.account = o.value(QLatin1String("account")).toString();
    v.computer = o.value(QLatin1String("computer")).toString();
    v.command = o.value(QLatin1String("command")).toString();
    v.questions = qsizetype(o.value(QLatin1String("questions")).toDouble(-1));
    v.size = qint64(o.value(QLatin1String("size")).toDouble(-1));
    if (!v.time.isValid())
        return std::nullopt;
    const QFileInfo kept(v.file);
    v.damaged = kept.isSymLink() || !kept.isFile() || v.size < 0 || kept.size() != v.size;
    return v;
}

QList<Version> versionsIn(const QString& folder) {
    QList<Version> found;
    if (!isPlainFolder(folder))
        return found;
    const QStringList infos =
        QDir(folder).entryList({QLatin1Char('*') + InfoSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : infos) {
        const QString file = folder + QLatin1Char('/') + name;
        // A version file that is a link or a special file is no version.
        const QFileInfo kept(file.chopped(InfoSuffix.size()) + VersionSuffix);
        if (kept.isSymLink() || (kept.exists() && !kept.isFile()))
            continue;
        if (std::optional<Version> v = readInfo(file))
            found.append(*v);
    }
    return found;
}

void sortNewestFirst(QList<Version>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Version& a, const Version& b) {
        if (a.time != b.time)
            return a.time > b.time;
        return a.file > b.file;
    });
}

void removeVersion(const QString& file, const QString& infoFile) {
    // The information first: a version without it is never listed.
    QFile::remove(infoFile);
    QFile::remove(file);
}

// Drops, in folder, the oldest versions beyond the limits, and version
// files whose information never came.
void prune(const QString& folder, const Limits& limit) {
    QList<Version> list = versionsIn(folder);
    sortNewestFirst(list);
    qint64 bytes = 0;
    for (qsizetype k = 0; k < list.size(); ++k) {
        bytes += std::max<qint64>(0, list[k].size);
        if (k == 0)
            continue; // the newest always stays
        if (k >= limit.maxVersions || bytes > limit.maxBytes)
            removeVersion(list[k].file, list[k].infoFile);
    }
    const QFileInfoList files =
        QDir(folder).entryInfoList({QLatin1Char('*') + VersionSuffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        const QString info = file.absoluteFilePath().chopped(VersionSuffix.size()) + InfoSuffix;
        if (QFileInfo::exists(info) || file.isSymLink())
            continue;
        // Named after the time it was made (UTC), whatever the time of its file.
        const QDateTime made =
            QDateTime::fromString(file.fileName().left(19), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (made.isValid()) {
            QDateTime utc = made;
            utc.setTimeSpec(Qt::UTC);
            if (utc.msecsTo(QDateTime::currentDateTimeUtc()) > OrphanAfterMs)
                QFile::remove(file.absoluteFilePath());
        }
    }
}

} // namespace

Limits limits() {
    Limits limit;
    // The editor's own settings file, which quorvo-lists reads too.
    const QSettings settings(QStringLiteral("quorvo"), QStringLiteral("quorvo-authoring"));
    bool ok = false;
    const int count = settings.value(QStringLiteral("Versioni/massimo")).toInt(&ok);
    if (ok && count > 0)
        limit.maxVersions = count;
    const qint64 megabytes =
        settings.value(QStringLiteral("Versioni/dimensioneMassimaMB")).toLongLong(&ok);
    if (ok && megabytes > 0)
        limit.maxBytes = megabytes * 1024 * 1024;
    return limit;
}

QList<Version> versions(const QString& listPath) {
    QList<Version> list = versionsIn(sharedFolder(listPath));
    list += versionsIn(userFolder(listPath));
    sortNewestFirst(list);
    return list;
}

QString timeText(const Version& version) {
    return version.time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QByteArray read(const ScratchDir& scratch, const Version& version, QList<QuestionRecord>* records) {
    const QString damaged =
        QStringLiteral("La versione del %1 è danneggiata e non può essere usata.")
            .arg(timeText(version));
    const QFileInfo info(version.file);
    if (version.damaged || info.isSymLink() || !info.isFile() || info.size() != version.size)
        throw ListError(damaged);
    QByteArray bytes;
    try {
        bytes = FileOps::current().readAll(version.file);
    } catch (const ListError& e) {
        throw ListError(damaged + QLatin1Char('\n') + e.message());
    }
    if (bytes.size() != version.size)
        throw ListError(damaged);
    // It must read to its end as a list of the recorded number of questions.
    QList<QuestionRecord> read;
    try {
        ScratchGuard guard({scratch.workingCopy()});
        read = ListFile::parse(bytes);
    } catch (const ListError& e) {
        throw ListError(damaged + QLatin1Char('\n') + e.message());
    }
    if (version.questions >= 0 && read.size() != version.questions)
        throw ListError(damaged);
    if (records)
        *records = std::move(read);
    return bytes;
}

Keeper::Keeper(const QString& listPath, const QString& command, qsizetype questions) {
    const QFileInfo list(listPath);
    if (!list.exists())
        return;
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
        QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
        QString::number(QRandomGenerator::global()->bounded(1u << 30), 36);
    QJsonObject info;
    info.insert(QLatin1String("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    info.insert(QLatin1String("account"), SystemFiles::accountName());
    info.insert(QLatin1String("computer"), QSysInfo::machineHostName());
    info.insert(QLatin1String("command"), command.isEmpty() ? QStringLiteral("Modifica") : command);
    info.insert(QLatin1String("questions"), double(questions));
    info.insert(QLatin1String("size"), double(list.size()));
    info.insert(QLatin1String("list"), list.fileName());
    const QByteArray infoBytes = QJsonDocument(info).toJson();

    FileOps& fs = FileOps::current();
    // The folder beside the list unless it cannot be made or written there
    // (a read-only share, a link in its place); a step that fails in the
    // folder chosen refuses the change.
    QString folder = sharedFolder(listPath);
    if (!makeFolder(folder)) {
        folder = userFolder(listPath);
        if (!makeFolder(folder))
            throw ListError(QStringLiteral("La versione precedente della lista «%1» non può "
                                           "essere conservata: la lista non è stata modificata.")
                                .arg(displayName(listPath)));
    }
    const QString file = folder + QLatin1Char('/') + stamp + VersionSuffix;
    const QString infoFile = folder + QLatin1Char('/') + stamp + InfoSuffix;
    try {
        fs.keepAs(listPath, file);
        try {
            fs.writeShared(infoFile, infoBytes);
        } catch (...) {
            QFile::remove(file);
            throw;
        }
    } catch (const ListError& e) {
        throw ListError(QStringLiteral("La versione precedente della lista «%1» non può essere "
                                       "conservata: la lista non è stata modificata.\n%2")
                            .arg(displayName(listPath), e.message()));
    }
    m_file = file;
    m_infoFile = infoFile;
}

Keeper::~Keeper() {
    if (!m_committed && !m_file.isEmpty())
        removeVersion(m_file, m_infoFile);
}

void Keeper::commit() {
    m_committed = true;
    if (!m_file.isEmpty())
        prune(QFileInfo(m_file).absolutePath(), limits());
}

} // namespace ListVersions

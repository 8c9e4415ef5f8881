/*
 * Takes and gives back the lock files that guard list files, using QLockFile, and keeps a
 * process-wide table of the lock files this process holds. The constructor refuses a lock file
 * that is a link, a special file or unreadable, and notes the earlier holder. It then calls
 * tryLock, appends the account and UTC time, and registers the file in the table. keepAlive walks
 * that table to bring each file's modification time up to date. release unregisters the file
 * before destroying the QLockFile, and ListLocks takes several locks in sorted lock-file order.
 */
#include "ListLock.h"

#include "FileOps.h"
#include "ListError.h"
#include "SystemFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Used when the constructor is given a negative waitMs; like the other settings here, its setter
// changes it for the whole process.
int g_defaultWaitMs = 2000;
// Ten minutes: the longest command, a duplicate removal of a million
// questions, takes seconds, and refreshes its lock every minute anyway.
qint64 g_staleAfterMs = qint64(10) * 60 * 1000;
// keepAlive touches the held files only once this much time has passed since the last refresh.
qint64 g_refreshEveryMs = qint64(60) * 1000;
// Empty by default; the constructor checks it before calling it.
ListLock::Notice g_notice;

// The lock files this process holds (a count each) and when they were last
// refreshed.
std::mutex g_heldMutex;
// Keyed by lock-file path; an entry is erased only when its count falls back to zero.
std::map<QString, int> g_held;
// Started by the first hold and never invalidated afterwards; keepAlive restarts it after each
// refresh.
QElapsedTimer g_sinceRefresh;

// Prefixes of the lines this code appends after QLockFile's own content; holderOf looks for them
// on every line.
const QLatin1String AccountKey("account=");
const QLatin1String SinceKey("since=");

// Append mode leaves the content untouched; if the file cannot be opened, its time is not changed.
void touch(const QString& lockFile) {
    QFile file(lockFile);
    if (file.open(QIODevice::Append))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

// The refresh clock starts only with the first lock ever held.
void hold(const QString& lockFile) {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    ++g_held[lockFile];
    if (!g_sinceRefresh.isValid())
        g_sinceRefresh.start();
}

// A lock file that is not in the table is ignored.
void unhold(const QString& lockFile) {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    const auto it = g_held.find(lockFile);
    if (it != g_held.end() && --it->second <= 0)
        g_held.erase(it);
}

QString listName(const QString& path) {
    return displayName(path);
}

// Age of a file by its modification time, in milliseconds; either way, so
// that a clock set wrong on one computer does not make a lock look new.
qint64 ageMs(const QFileInfo& info) {
    const QDateTime modified = info.lastModified().toUTC();
    // An unknown modification time counts as age 0, so the lock looks fresh.
    if (!modified.isValid())
        return 0;
    // Taken as an absolute value, so a time 15 minutes in the future counts as 15 minutes old.
    return qAbs(modified.msecsTo(QDateTime::currentDateTimeUtc()));
}

// A lock file that is there but is a link, a directory or any other special
// file, or that this account cannot read, is refused: never followed, never
// removed, never taken over.
void requirePlainLockFile(const QString& lockFile, const QString& listPath) {
    const QFileInfo info(lockFile);
    // Neither a file nor a link is there, so there is nothing to refuse. A dangling link has
    // exists() false but isSymLink() true, so it goes on and is refused.
    if (!info.isSymLink() && !info.exists())
        return;
    if (info.isSymLink() || !info.isFile())
        throw ListError(QStringLiteral("Il file di blocco «%1» non è un file normale: la lista "
                                       "«%2» non è stata modificata.")
                            .arg(info.fileName(), listName(listPath)));
    QFile file(lockFile);
    // A failed open is not an error when the file has vanished in between.
    if (!file.open(QIODevice::ReadOnly) && QFileInfo::exists(lockFile))
        throw ListError(QStringLiteral("Il file di blocco «%1» non è leggibile: la lista «%2» "
                                       "non è stata modificata.")
                            .arg(info.fileName(), listName(listPath)));
}

} // namespace

// The file's own canonical path comes first. If the file does not exist, its directory's canonical
// path plus its name is used, so "/l/../l/a.dom" becomes "/l/a.dom". Only when the directory is
// missing too is the path just cleaned.
QString ListLock::keyFor(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!dir.isEmpty())
        return dir + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString ListLock::lockFileFor(const QString& path) {
    const QFileInfo key(keyFor(path));
    // For the key "/l/a.dom" this gives "/l/.~lock.a.dom#".
    return key.absolutePath() + QStringLiteral("/.~lock.") + key.fileName() + QLatin1Char('#');
}

bool ListLock::isLockFileName(const QString& fileName) {
    return fileName.startsWith(QLatin1String(".~lock.")) && fileName.endsWith(QLatin1Char('#'));
}

int ListLock::defaultWaitMs() {
    return g_defaultWaitMs;
}

void ListLock::setDefaultWaitMs(int ms) {
    g_defaultWaitMs = ms;
}

qint64 ListLock::staleAfterMs() {
    return g_staleAfterMs;
}

void ListLock::setStaleAfterMs(qint64 ms) {
    g_staleAfterMs = ms;
}

qint64 ListLock::refreshEveryMs() {
    return g_refreshEveryMs;
}

void ListLock::setRefreshEveryMs(qint64 ms) {
    g_refreshEveryMs = ms;
}

void ListLock::setNoticeHandler(Notice handler) {
    g_notice = std::move(handler);
}

void ListLock::keepAlive() {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    // With nothing held, or within the interval, it returns after one clock read. The mutex is
    // held while the files are touched, so hold and unhold wait for it.
    if (g_held.empty() || !g_sinceRefresh.isValid() || g_sinceRefresh.elapsed() < g_refreshEveryMs)
        return;
    for (const auto& held : g_held)
        touch(held.first);
    g_sinceRefresh.restart();
}

std::optional<ListLock::Holder> ListLock::holderOf(const QString& lockFile) {
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // QLockFile's own lines come first: process, program, computer (then
    // lines of its own); ours follow, each with its key.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    Holder holder;
    bool ok = false;
    holder.pid = lines.value(0).trimmed().toLongLong(&ok);
    // A file whose first line is not a positive number has no holder.
    if (!ok || holder.pid <= 0)
        return std::nullopt;
    holder.program = QString::fromUtf8(lines.value(1)).trimmed();
    holder.computer = QString::fromUtf8(lines.value(2)).trimmed();
    // If a key appears twice, the later line wins.
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(AccountKey))
            holder.account = text.mid(AccountKey.size());
        else if (text.startsWith(SinceKey))
            holder.since =
                QDateTime::fromString(text.mid(SinceKey.size()), Qt::ISODate).toLocalTime();
    }
    // A file without a valid since line falls back to the lock file's creation time.
    if (!holder.since.isValid())
        holder.since = QFileInfo(lockFile).birthTime().toLocalTime();
    return holder;
}

QString ListLock::describe(const Holder& holder) {
    QString who = holder.account.isEmpty() ? QStringLiteral("un altro autore") : holder.account;
    // An empty computer name or this host's own name both read as "on this computer".
    if (!holder.computer.isEmpty() && holder.computer != QSysInfo::machineHostName())
        who += QStringLiteral(" sul computer %1").arg(holder.computer);
    else
        who += QStringLiteral(" su questo computer");
    if (holder.since.isValid()) {
        // A lock taken today shows only its time; an older one shows its date too.
        if (holder.since.date() == QDate::currentDate())
            who +=
                QStringLiteral(" (dalle %1)").arg(holder.since.toString(QStringLiteral("HH:mm")));
        else
            who += QStringLiteral(" (dal %1)")
                       .arg(holder.since.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    return who;
}

ListLock::ListLock(const QString& path, int waitMs)
    : m_listPath(path), m_lockFile(lockFileFor(path)) {
    requirePlainLockFile(m_lockFile, path);
    // Who held it before, for the notice of a taken-over lock.
    const std::optional<Holder> before = holderOf(m_lockFile);
    const qint64 ageBefore = before ? ageMs(QFileInfo(m_lockFile)) : 0;

    m_lock = std::make_unique<QLockFile>(m_lockFile);
    // setStaleLockTime takes an int, so longer times are clamped.
    m_lock->setStaleLockTime(
        int(std::min<qint64>(g_staleAfterMs, std::numeric_limits<int>::max())));
    if (!m_lock->tryLock(waitMs < 0 ? g_defaultWaitMs : waitMs)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError) {
            // Read again after the failure: the file now names whoever holds it at this moment.
            const std::optional<Holder> holder = holderOf(m_lockFile);
            if (holder)
                throw ListError(QStringLiteral("La lista «%1» è in uso da %2: riprovare tra poco.")
                                    .arg(listName(path), describe(*holder)));
            throw ListError(QStringLiteral("La lista «%1» è in uso da un altro editor: riprovare "
                                           "tra poco.")
                                .arg(listName(path)));
        }
        if (error == QLockFile::PermissionError)
            throw ListError(QStringLiteral("La cartella della lista «%1» non può essere scritta: "
                                           "la lista non è stata modificata.")
                                .arg(listName(path)));
        throw ListError(QStringLiteral("Impossibile bloccare la lista «%1» per modificarla: la "
                                       "lista non è stata modificata.")
                            .arg(listName(path)));
    }
    // The account and the time, for the message another author sees.
    {
        QFile file(m_lockFile);
        // If this append fails, the lock is still held, but holderOf then has no account and falls
        // back for the time.
        if (file.open(QIODevice::Append)) {
            const QString extra = AccountKey + SystemFiles::accountName() + QLatin1Char('\n') +
                                  SinceKey + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) +
                                  QLatin1Char('\n');
            file.write(extra.toUtf8());
        }
    }
    // Registered only after tryLock succeeds, so keepAlive never touches a lock that is not this
    // process's.
    hold(m_lockFile);

    // A notice is given only for a lock that had a holder, was older than the stale time and came
    // from another computer.
    if (before && ageBefore > g_staleAfterMs && g_notice &&
        before->computer != QSysInfo::machineHostName())
        g_notice(QStringLiteral("Il blocco della lista «%1» lasciato da %2 era scaduto ed è stato "
                                "rimosso.")
                     .arg(listName(path), describe(*before)));
}

void ListLock::release() noexcept {
    // A second call, or a call on a moved-from object, does nothing.
    if (!m_lock)
        return;
    unhold(m_lockFile);
    m_lock.reset(); // unlocks: the lock file goes
}

ListLock::~ListLock() {
    release();
}

// The moved-from object keeps a null m_lock, so its destructor neither unholds nor unlocks; the
// table entry stays as it is.
ListLock::ListLock(ListLock&& other) noexcept
    : m_listPath(std::move(other.m_listPath)), m_lockFile(std::move(other.m_lockFile)),
      m_lock(std::move(other.m_lock)) {}

ListLock& ListLock::operator=(ListLock&& other) noexcept {
    if (this != &other) {
        // This object's own lock is given back before it takes over the other's.
        release();
        m_listPath = std::move(other.m_listPath);
        m_lockFile = std::move(other.m_lockFile);
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

ListLocks::ListLocks(const QStringList& paths, int waitMs) {
    QList<std::pair<QString, QString>> byFile; // lock file, list path
    for (const QString& path : paths)
        byFile.append({ListLock::lockFileFor(path), path});
    // Pairs sort by lock-file path first, so every command takes the locks in one order. Two names
    // for one list share a lock file and end up next to each other. If one lock throws, the locks
    // already in m_locks are destroyed and given back.
    std::sort(byFile.begin(), byFile.end());
    for (qsizetype k = 0; k < byFile.size(); ++k)
        if (k == 0 || byFile[k].first != byFile[k - 1].first)
            m_locks.emplace_back(byFile[k].second, waitMs);
}

#include "RecentLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <memory>
#include <utility>

namespace {

const QString Key = QStringLiteral("recentLists");

// The same file under any spelling: symbolic links and "..", resolved. A
// file that is gone keeps its clean absolute path.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

// A fresh QSettings each time: another editor may have changed the list
// since, and a long-lived object would write its stale copy back.
// Without an organisation name (tests that do not ask for settings) nothing
// is remembered, rather than a file under a made-up name in the user's home.
std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (file.isEmpty() && QCoreApplication::organizationName().isEmpty())
        return nullptr;
    if (file.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace

RecentLists::RecentLists(QString settingsFile) : m_settingsFile(std::move(settingsFile)) {}

QStringList RecentLists::paths() const {
    const auto settings = openSettings(m_settingsFile);
    if (!settings)
        return {};
    QStringList out = settings->value(Key).toStringList();
    out.removeAll(QString());
    out.removeDuplicates();
    if (out.size() > Limit)
        out.resize(Limit);
    return out;
}

void RecentLists::add(const QString& path) {
    const QString entry = canonical(path);
    QStringList list = paths();
    list.removeAll(entry);
    list.prepend(entry);
    if (list.size() > Limit)
        list.resize(Limit);
    store(list);
}

void RecentLists::remove(const QString& path) {
    QStringList list = paths();
    if (list.removeAll(canonical(path)) + list.removeAll(path) > 0)
        store(list);
}

void RecentLists::store(const QStringList& list) {
    const auto settings = openSettings(m_settingsFile);
    if (!settings)
        return;
    settings->setValue(Key, list);
    settings->sync();
}

#pragma once

#include <QString>
#include <QStringList>

// The lists opened or created last, most recent first, kept in the user's
// settings (QSettings of the application) so that every editor sees them.
// Paths are stored canonical, so one file is never listed twice.
class RecentLists {
public:
    static constexpr int Limit = 8;

    // settingsFile: an INI file to use in place of the application's
    // settings (tests); empty for the application's own, which need the
    // organisation name set (without it nothing is remembered).
    explicit RecentLists(QString settingsFile = {});

    QStringList paths() const;
    // Puts path first; an earlier entry of the same file goes, and the
    // oldest beyond the limit are dropped.
    void add(const QString& path);
    void remove(const QString& path);

private:
    void store(const QStringList& paths);

    QString m_settingsFile;
};

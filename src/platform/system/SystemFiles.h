#pragma once

#include <QString>
#include <QtGlobal>

// The few file, account and process services that Qt's public API does not
// offer. One implementation per operating system (posix/, win/), chosen by
// CMake; nothing above this library includes a system header.
namespace SystemFiles {

// The name of the account this program runs under ("anna"); never empty.
QString accountName();

// True when path is owned by the account this program runs under.
bool ownedByMe(const QString& path);

// The account's private runtime folder (in memory, removed at logout) when
// the system has one and it really is this account's; empty otherwise.
QString runtimeDirectory();

// Makes to a second name of the file at from (a hard link), without copying
// it. False, with the system's reason in error when given, when the file
// system cannot (another file system, no links on this one, to exists).
// Never follows a symbolic link at from.
bool hardLink(const QString& from, const QString& to, QString* error = nullptr);

// Renames from to to, replacing a file at to in one step. False, with the
// system's reason and error number, when it cannot; crossDevice is set when
// the two lie on different file systems.
bool renameReplacing(const QString& from, const QString& to, QString* error = nullptr,
                     bool* crossDevice = nullptr);

// What stands at a path, without following a final link.
enum class Kind { Missing, Regular, Directory, Fifo, Device, Socket, Link, Other };
// What path leads to, following links (as opening it would).
Kind kindOf(const QString& path);

// Which file a path names and how it was last changed: enough to tell that
// a file was replaced or rewritten.
struct Identity {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    qint64 nowNs = 0;      // the clock when the identity was taken
};
Identity identityOf(const QString& path);

// Hints that the bytes [offset, offset + length) of an open file may go to
// the disk now, so that a later flush has less to wait for. Does nothing
// where the system has no such hint.
void startWriteback(int handle, qint64 offset, qint64 length);

// A file-size limit makes a write fail with an error instead of ending the
// program.
void ignoreFileSizeSignal();

} // namespace SystemFiles

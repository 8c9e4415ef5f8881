#pragma once

#include <QString>

// The few file and account services that Qt's public API does not offer.
namespace SystemFiles {

// The name of the account this program runs under ("anna"); never empty.
QString accountName();

// Makes to a second name of the file at from (a hard link), without copying
// it. False, with the system's reason in error when given, when the file
// system cannot (another file system, no links on this one, to exists).
// Never follows a symbolic link at from.
bool hardLink(const QString& from, const QString& to, QString* error = nullptr);

} // namespace SystemFiles

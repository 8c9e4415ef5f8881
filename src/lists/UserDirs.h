#pragma once

#include <QString>

// The per-user private places of the program, shared by the editor and the
// command-line program: scratch directories and list locks.
namespace UserDirs {

// "<XDG_RUNTIME_DIR>/quorvo-authoring" when the user has a runtime directory
// (per user, in memory), else "<per-user data location>/quorvo-authoring".
// Not created here.
QString base();

// Creates path (and its parents) with mode 0700, or checks that an existing
// path is a real directory of this user and makes it 0700. Throws ListError.
void makePrivate(const QString& path);

} // namespace UserDirs

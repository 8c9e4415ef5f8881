#pragma once

#include <QString>

// Where the scratch files live: a private per-user directory (0700) under the
// user's local data location, never next to the program.
QString defaultScratchBase();

// The private per-user directory (0700) for the files of duplicate removal,
// in place of a shared system directory.
QString defaultPrivateToolDir();

#pragma once

#include <QString>

// Where the scratch directories of running editors are made: "scratch" under
// the user's private program directory (UserDirs::base(): the runtime
// directory, in memory, when the user has one). Never the program's own
// directory, which may be shared or read-only once installed.
QString defaultScratchBase();

/*
 * Builds the scratch base path: the folder "scratch" under UserDirs::base().
 */
#include "ScratchLocation.h"

#include "UserDirs.h"

QString defaultScratchBase() {
    return UserDirs::base() + QStringLiteral("/scratch");
}

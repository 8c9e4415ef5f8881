#pragma once

// How the process keeps the memory that lists take between two commands.
//
// Every command on a list builds its buffers afresh: the file's bytes, the
// records, the new text. By default the C library hands buffers of more than
// a few megabytes straight back to the system when they are freed, so with
// a large list each command pays again for fresh pages (a page fault and a
// cleared page per 4 KiB), and the cost per question grows with the list.
// Kept in the process instead, the next command reuses them.
namespace ListMemory {

// Called once at start: freed memory of any size stays in the process for
// the next command.
void keepForReuse();

// Gives the memory that no list uses any more back to the system; called
// when the author leaves the window, so an editor in the background does not
// hold the buffers of its last command.
void giveBack();

} // namespace ListMemory

#pragma once

// Gives the pages of memory freed so far back to the system. A phase's
// threads each allocate from a heap of their own (glibc's arenas), which
// keeps what they free for their own next allocations; where a phase frees
// a large part of what the threads made (the runs of traced leaves once
// they are joined) and the next phase allocates on another thread, that
// memory would otherwise stay in the process and add to its peak.
void ReturnFreedMemory();

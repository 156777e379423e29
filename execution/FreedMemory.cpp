#include "execution/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

bool ShouldReturnFreedMemory(long nValuesRead, bool bEndedEarly)
{
    return bEndedEarly || nValuesRead >= kReturnFreedMemoryValues;
}

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void MergeFreedBlocks()
{
#ifdef __GLIBC__
    // glibc merges the fast bins of the main heap (the window's thread's)
    // before it looks at any option it is given; this one it keeps for
    // compatibility and ignores, so nothing else changes.
    mallopt(M_KEEP, 0);
#endif
}

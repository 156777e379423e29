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

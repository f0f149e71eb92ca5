#include "Platform/MemoryTrim.h"

#include <malloc.h>

namespace velmora {

// glibc's malloc_trim walks every arena, not only the caller's.
void returnFreeMemory() { ::malloc_trim(0); }

} // namespace velmora

// MemoryTrim.h: handing freed memory back to the system.
//
// The C library keeps memory freed by a thread in that thread's arena for
// later use, so a long-lived process that once parsed something large goes
// on holding it after the result is gone. returnFreeMemory() gives every
// arena's free pages back at once; it changes nothing a caller can observe
// but the process's size.
#pragma once

namespace velmora {

void returnFreeMemory();

} // namespace velmora

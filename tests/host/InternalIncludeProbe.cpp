// Compiled only by the HostWall test, with the include path and definitions a module's sources
// have: the include below must stop the build with the guard's message.
#include "host/internal/CKObjectPool.h"

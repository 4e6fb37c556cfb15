// Included first by every header of host/internal/. Those headers say how the host keeps its
// state (value blocks, handles, the pool, caches, change epochs, the id table), which only the
// host's own sources and the tests of them may see: the host's target defines
// KINEMORA_HOST_INTERNALS for itself alone, so a module or a program that includes one of them
// stops here. They include the public headers in host/ instead.
#pragma once

#ifndef KINEMORA_HOST_INTERNALS
#error "host/internal/ is the host's own: include the public headers in host/"
#endif

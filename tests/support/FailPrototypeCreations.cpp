// The host allocates a prototype with the non-throwing operator new and hands out null when that
// fails. This replacement of that operator fails it on demand for allocations of a prototype's
// size; everything else is allocated as usual.
#include "tests/support/FailPrototypeCreations.h"

#include "host/CKBehaviorPrototype.h"

#include <new>

namespace {
int FailuresLeft = 0;
}

void CKHostFailPrototypeCreations(int count) { FailuresLeft = count > 0 ? count : 0; }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (FailuresLeft > 0 && size == sizeof(CKBehaviorPrototype)) {
        --FailuresLeft;
        return nullptr;
    }
    // The library's throwing form, so that the usual operator delete frees what this gives.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

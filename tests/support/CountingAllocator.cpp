// Replacements of every form of the global operator new and delete (tests/support/
// CountingAllocator.h says what they do besides allocating). Each forwards to malloc, or
// aligned_alloc for the aligned forms, and free, so that whatever is allocated is freed by the
// same pair (the sanitizers check that).
#include "tests/support/CountingAllocator.h"

#include "host/CKBehaviorPrototype.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> Allocations{0};
std::atomic<bool> Counting{false};
std::atomic<bool> Failing{false};
std::atomic<int> PrototypeFailuresLeft{0};

void* Allocate(std::size_t size)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    if (Failing.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    if (Failing.load(std::memory_order_relaxed))
        return nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

} // namespace

void StartCountingAllocations()
{
    Allocations = 0;
    Counting = true;
}

long long StopCountingAllocations()
{
    Counting = false;
    return Allocations.load();
}

void SetAllocationsFail(bool fail) { Failing = fail; }

void FailPrototypeCreations(int count) { PrototypeFailuresLeft = count > 0 ? count : 0; }

// GCC takes free() in a replaced delete for a mismatch with new, which it is not here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
// The host allocates prototypes with this form and hands out null when it fails.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size == sizeof(CKBehaviorPrototype) && PrototypeFailuresLeft.load(std::memory_order_relaxed) > 0) {
        --PrototypeFailuresLeft;
        return nullptr;
    }
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// The aligned forms (types aligned beyond the default, such as entities and value blocks).
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = AllocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

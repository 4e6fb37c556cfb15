// CKObjectPool: size-class chunks for a context's objects and value blocks.
#include "host/internal/CKObjectPool.h"

#include "host/internal/RoomForOneMore.h"

#include <cassert>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

// Under AddressSanitizer, blocks given back and the unused tails of chunks are poisoned, so that
// a use after free is still caught although the memory stays with the pool.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KINEMORA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KINEMORA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KINEMORA_POISON(address, size) ((void)(address), (void)(size))
#define KINEMORA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

} // namespace

CKObjectPool::~CKObjectPool()
{
    assert(LiveBytes == 0 && "a context's objects must all be gone before its pool");
    for (ChunkHeader* chunk : Chunks) {
        KINEMORA_UNPOISON(chunk, chunk->Size);
        std::free(chunk);
    }
    for (unsigned char* region : Regions) {
        KINEMORA_UNPOISON(region, REGION_SIZE);
        munmap(region, REGION_SIZE);
    }
}

CKObjectPool::ChunkHeader* CKObjectPool::HeaderOf(void* block)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(CHUNK_SIZE) - 1));
}

CKObjectPool::ChunkHeader* CKObjectPool::NewChunk(size_t size, uint32_t sizeClass)
{
    // Only a size class's chunks come from regions: a large block's chunk goes back to the C
    // allocator when the block is given back.
    if (sizeClass != LARGE && ReservedBytes >= REGIONS_AFTER)
        if (void* memory = RegionChunk())
            return new (memory) ChunkHeader{this, sizeClass, size};
    if (sizeClass != LARGE)
        RoomForOneMore(Chunks); // so that recording the chunk cannot throw and lose it
    void* memory = std::aligned_alloc(CHUNK_SIZE, size);
    if (!memory)
        throw std::bad_alloc();
    ReservedBytes += size;
    auto* chunk = new (memory) ChunkHeader{this, sizeClass, size};
    if (sizeClass != LARGE)
        Chunks.push_back(chunk);
    return chunk;
}

void* CKObjectPool::RegionChunk()
{
    if (RegionNext == RegionEnd) {
        RoomForOneMore(Regions); // so that recording the region cannot throw and lose it
        // Twice the size is mapped so that an aligned region lies within it; the rest goes back.
        void* mapped = mmap(nullptr, 2 * REGION_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<unsigned char*>(mapped);
        auto* region = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<uintptr_t>(start), REGION_SIZE));
        if (region != start)
            munmap(start, static_cast<size_t>(region - start));
        if (region + REGION_SIZE != start + 2 * REGION_SIZE)
            munmap(region + REGION_SIZE, static_cast<size_t>(start + 2 * REGION_SIZE - (region + REGION_SIZE)));
#ifdef MADV_HUGEPAGE
        madvise(region, REGION_SIZE, MADV_HUGEPAGE); // a request: refused, the region stays usable
#endif
        Regions.push_back(region);
        ReservedBytes += REGION_SIZE;
        RegionNext = region;
        RegionEnd = region + REGION_SIZE;
    }
    void* chunk = RegionNext;
    RegionNext += CHUNK_SIZE;
    return chunk;
}

void* CKObjectPool::Allocate(size_t size)
{
    size = RoundUp(size ? size : 1, GRANULE);
    if (size > MAX_CLASS_SIZE) {
        ChunkHeader* chunk = NewChunk(RoundUp(sizeof(ChunkHeader) + size, CHUNK_SIZE), LARGE);
        LiveBytes += chunk->Size;
        return chunk + 1;
    }
    auto index = static_cast<uint32_t>(size / GRANULE - 1);
    SizeClass& sizeClass = Classes[index];
    void* block;
    if (FreeBlock* free = sizeClass.FreeList) {
        KINEMORA_UNPOISON(free, size);
        sizeClass.FreeList = free->Next;
        block = free;
    } else {
        if (static_cast<size_t>(sizeClass.End - sizeClass.Next) < size) {
            ChunkHeader* chunk = NewChunk(CHUNK_SIZE, index);
            sizeClass.Next = reinterpret_cast<unsigned char*>(chunk + 1);
            sizeClass.End = reinterpret_cast<unsigned char*>(chunk) + CHUNK_SIZE;
            KINEMORA_POISON(sizeClass.Next, static_cast<size_t>(sizeClass.End - sizeClass.Next));
        }
        block = sizeClass.Next;
        sizeClass.Next += size;
        KINEMORA_UNPOISON(block, size);
    }
    LiveBytes += size;
    return block;
}

void CKObjectPool::Free(void* block)
{
    if (!block)
        return;
    ChunkHeader* chunk = HeaderOf(block);
    CKObjectPool* pool = chunk->Pool;
    if (chunk->Class == LARGE) {
        pool->LiveBytes -= chunk->Size;
        pool->ReservedBytes -= chunk->Size;
        std::free(chunk);
        return;
    }
    size_t size = (chunk->Class + 1) * GRANULE;
    auto* free = static_cast<FreeBlock*>(block);
    SizeClass& sizeClass = pool->Classes[chunk->Class];
    free->Next = sizeClass.FreeList;
    sizeClass.FreeList = free;
    pool->LiveBytes -= size;
    KINEMORA_POISON(block, size);
}

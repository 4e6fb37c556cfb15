// CKObjectPool: the memory a context's objects and its behaviours' value blocks live in.
//
// Blocks are handed out by size class (multiples of 16 bytes) from 64 KB chunks, each chunk
// serving one class, in the order they are asked for, so that a scene loaded in one go has its
// objects of one size side by side; a block given back is reused by the next request of its
// class. Every chunk starts with a header naming its pool and class, so a block is given back by
// its address alone (Free). Requests larger than the biggest class get a chunk of their own.
// Once the pool holds REGIONS_AFTER, further chunks come from 2 MB regions offered to the system
// for huge pages. docs/host-internals.md says why.
#pragma once

#include "host/internal/HostOnly.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKObjectPool {
public:
    // Blocks are aligned to 16 bytes, and to 64 when their size is a multiple of 64.
    static constexpr size_t GRANULE = 16;
    static constexpr size_t MAX_CLASS_SIZE = 2048;
    static constexpr size_t CHUNK_SIZE = 64 * 1024;
    static constexpr size_t REGION_SIZE = 2 * 1024 * 1024;
    static constexpr size_t REGIONS_AFTER = 8 * 1024 * 1024;

    CKObjectPool() = default;
    ~CKObjectPool();
    CKObjectPool(const CKObjectPool&) = delete;
    CKObjectPool& operator=(const CKObjectPool&) = delete;

    // Never null: it throws std::bad_alloc as operator new does, since it backs the new-expressions
    // that make the context's objects (ARCHITECTURE.md, "Failures"). size 0 is taken as 1.
    void* Allocate(size_t size);
    // Gives back a block this pool or any other handed out; null is ignored.
    static void Free(void* block);

    // Bytes held in chunks and regions, and bytes handed out and not given back (a large block
    // counts its whole chunk).
    size_t GetReservedBytes() const { return ReservedBytes; }
    // The part of the reserved bytes held in regions, which the C allocator does not count.
    size_t GetRegionBytes() const { return Regions.size() * REGION_SIZE; }
    size_t GetLiveBytes() const { return LiveBytes; }

private:
    struct alignas(64) ChunkHeader {
        CKObjectPool* Pool;
        uint32_t Class;      // index into Classes, or LARGE
        size_t Size;         // the chunk's whole size
    };
    static constexpr uint32_t LARGE = 0xFFFFFFFFu;
    struct FreeBlock {
        FreeBlock* Next;
    };
    struct SizeClass {
        FreeBlock* FreeList = nullptr;
        unsigned char* Next = nullptr; // the unused tail of the newest chunk of this class
        unsigned char* End = nullptr;
    };

    static ChunkHeader* HeaderOf(void* block);
    ChunkHeader* NewChunk(size_t size, uint32_t sizeClass);
    // A chunk of CHUNK_SIZE from the newest region, mapping a new one when it is full; null
    // when no region can be mapped.
    void* RegionChunk();

    SizeClass Classes[MAX_CLASS_SIZE / GRANULE];
    std::vector<ChunkHeader*> Chunks; // those of the size classes outside regions; large ones free themselves
    std::vector<unsigned char*> Regions;
    unsigned char* RegionNext = nullptr; // the unused tail of the newest region
    unsigned char* RegionEnd = nullptr;
    size_t ReservedBytes = 0;
    size_t LiveBytes = 0;
};

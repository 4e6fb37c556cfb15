// The context's pool: blocks of a size class side by side, reuse, large blocks, alignment, and
// a scene's behaviours, blocks and entities each laid out at a fixed stride.
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/internal/CKObjectPool.h"
#include "host/CKParameterManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(CKObjectPool, HandsOutAClassSideBySideAndReusesWhatIsGivenBack)
{
    CKObjectPool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(pool.Allocate(100)); // class 112
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(Address(blocks[i]) - Address(blocks[i - 1]), 112u) << i;
    EXPECT_EQ(pool.GetLiveBytes(), 100u * 112u);

    // Another class does not come between them.
    void* other = pool.Allocate(40);
    void* next = pool.Allocate(112);
    EXPECT_EQ(Address(next) - Address(blocks.back()), 112u);

    // The last given back is the first handed out again, in its own class only.
    CKObjectPool::Free(blocks[10]);
    CKObjectPool::Free(blocks[20]);
    EXPECT_EQ(pool.Allocate(48), static_cast<void*>(static_cast<unsigned char*>(other) + 48));
    EXPECT_EQ(pool.Allocate(112), blocks[20]);
    EXPECT_EQ(pool.Allocate(105), blocks[10]);

    for (void* block : blocks)
        CKObjectPool::Free(block);
    CKObjectPool::Free(next);
    CKObjectPool::Free(other);
    CKObjectPool::Free(static_cast<unsigned char*>(other) + 48);
    CKObjectPool::Free(nullptr);
    EXPECT_EQ(pool.GetLiveBytes(), 0u);
}

TEST(CKObjectPool, FillsChunksAndServesLargeBlocksApart)
{
    CKObjectPool pool;
    // More blocks of 2048 than one chunk holds: each stays whole and writable.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 70; ++i) {
        blocks.push_back(static_cast<unsigned char*>(pool.Allocate(CKObjectPool::MAX_CLASS_SIZE)));
        blocks.back()[0] = static_cast<unsigned char>(i);
        blocks.back()[CKObjectPool::MAX_CLASS_SIZE - 1] = static_cast<unsigned char>(i);
    }
    EXPECT_GE(pool.GetReservedBytes(), 2 * CKObjectPool::CHUNK_SIZE);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(blocks[static_cast<size_t>(i)][0], i);
        EXPECT_EQ(blocks[static_cast<size_t>(i)][CKObjectPool::MAX_CLASS_SIZE - 1], i);
    }

    // A block larger than any class, even larger than a chunk.
    size_t reserved = pool.GetReservedBytes();
    auto* large = static_cast<unsigned char*>(pool.Allocate(3 * CKObjectPool::CHUNK_SIZE));
    large[0] = 1;
    large[3 * CKObjectPool::CHUNK_SIZE - 1] = 2;
    EXPECT_GT(pool.GetReservedBytes(), reserved + 3 * CKObjectPool::CHUNK_SIZE - 1);
    CKObjectPool::Free(large);
    EXPECT_EQ(pool.GetReservedBytes(), reserved);

    for (unsigned char* block : blocks)
        CKObjectPool::Free(block);
    EXPECT_EQ(pool.GetLiveBytes(), 0u);
}

TEST(CKObjectPool, GrownLargeTakesItsChunksFromRegionsThatBlocksCanBeGivenBackTo)
{
    CKObjectPool pool;
    constexpr size_t SIZE = 320; // an entity's class
    std::vector<unsigned char*> blocks;
    const size_t count = (CKObjectPool::REGIONS_AFTER + 3 * CKObjectPool::REGION_SIZE) / SIZE;
    while (blocks.size() < count) {
        auto* block = static_cast<unsigned char*>(pool.Allocate(SIZE));
        block[0] = static_cast<unsigned char>(blocks.size());
        block[SIZE - 1] = static_cast<unsigned char>(blocks.size() >> 8);
        blocks.push_back(block);
    }
    // Nothing before the threshold came from a region, and regions are counted whole.
    EXPECT_GE(pool.GetRegionBytes(), 2 * CKObjectPool::REGION_SIZE);
    EXPECT_EQ(pool.GetRegionBytes() % CKObjectPool::REGION_SIZE, 0u);
    EXPECT_GE(pool.GetReservedBytes(), CKObjectPool::REGIONS_AFTER + pool.GetRegionBytes());
    EXPECT_EQ(pool.GetLiveBytes(), blocks.size() * SIZE);
    // Every block is its own: no chunk was handed out twice or overlaps another.
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i][0], static_cast<unsigned char>(i)) << i;
        ASSERT_EQ(blocks[i][SIZE - 1], static_cast<unsigned char>(i >> 8)) << i;
    }
    // A block of a region is given back and handed out again like any other.
    unsigned char* last = blocks.back();
    CKObjectPool::Free(last);
    EXPECT_EQ(pool.Allocate(SIZE), last);
    // A large block whose own chunk is exactly a chunk's size, asked for past the threshold, is
    // still given back whole.
    size_t reserved = pool.GetReservedBytes();
    auto* large = static_cast<unsigned char*>(pool.Allocate(CKObjectPool::MAX_CLASS_SIZE + 1));
    large[CKObjectPool::MAX_CLASS_SIZE] = 1;
    CKObjectPool::Free(large);
    EXPECT_EQ(pool.GetReservedBytes(), reserved);
    for (unsigned char* block : blocks)
        CKObjectPool::Free(block);
    EXPECT_EQ(pool.GetLiveBytes(), 0u);
}

TEST(CKObjectPool, AlignsToSixteenAndClassesOfSixtyFourToSixtyFour)
{
    CKObjectPool pool;
    std::vector<void*> blocks;
    for (size_t size : {1u, 24u, 64u, 200u, 448u, 1000u})
        for (int i = 0; i < 5; ++i) {
            void* block = pool.Allocate(size);
            blocks.push_back(block);
            EXPECT_EQ(Address(block) % 16, 0u) << size;
            if (size % 64 == 0) {
                EXPECT_EQ(Address(block) % 64, 0u) << size;
            }
        }
    for (void* block : blocks)
        CKObjectPool::Free(block);
}

TEST(CKObjectPool, AContextLaysOutItsBehavioursAndEntitiesAtAFixedStride)
{
    CKContext context;
    CKBehaviorPrototype prototype("Walker");
    prototype.DeclareInput("In");
    prototype.DeclareInputParameter("Speed", CKPGUID_FLOAT, "2");
    prototype.DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");

    std::vector<CK3dEntity*> entities;
    std::vector<CKBehavior*> behaviors;
    for (int i = 0; i < 50; ++i)
        entities.push_back(context.CreateObjectOfClass<CK3dEntity>("E"));
    for (int i = 0; i < 50; ++i) {
        behaviors.push_back(context.CreateBehavior(&prototype));
        behaviors.back()->SetOwner(entities[static_cast<size_t>(i)]);
    }
    for (size_t i = 1; i < 50; ++i) {
        EXPECT_EQ(Address(entities[i]) - Address(entities[i - 1]), sizeof(CK3dEntity)) << i;
        EXPECT_EQ(Address(behaviors[i]) - Address(behaviors[i - 1]), sizeof(CKBehavior)) << i;
        // Each value block follows the one before it.
        EXPECT_GT(Address(behaviors[i]->GetLocalParameterReadDataPtr(0)),
                  Address(behaviors[i - 1]->GetLocalParameterReadDataPtr(0)))
            << i;
        EXPECT_EQ(Address(behaviors[i]) % 64, 0u);
        EXPECT_EQ(Address(entities[i]) % 64, 0u);
    }

    // Objects destroyed and made again take the freed places; what they read is their own.
    context.DestroyObject(behaviors[7]);
    CKBehavior* again = context.CreateBehavior(&prototype);
    EXPECT_EQ(again, behaviors[7]);
    EXPECT_EQ(context.GetObject(behaviors[8]->GetID()), behaviors[8]);
    float speed = 0.0f;
    ASSERT_EQ(again->GetInputParameterValue(0, &speed), CK_OK);
    EXPECT_EQ(speed, 2.0f);
}

} // namespace

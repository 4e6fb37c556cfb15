// The global allocation functions, replaced for tests and benchmarks (a program that links
// tests/support/CountingAllocator.cpp gets them): every form allocates with malloc and frees with
// free as usual, and on demand counts allocations, fails them all as when memory runs out, or
// fails the host's next prototype allocations.
#pragma once

// Counting starts from 0 and goes on until StopCountingAllocations, which gives the count.
void StartCountingAllocations();
long long StopCountingAllocations();

// While set, every allocation fails: the throwing forms of operator new throw std::bad_alloc,
// the non-throwing ones give null.
void SetAllocationsFail(bool fail);

// The next `count` prototypes the host allocates (CreateCKBehaviorPrototype, with the
// non-throwing operator new) come out null, as when memory runs out; 0 stops it.
void FailPrototypeCreations(int count);

// Making the host's prototype allocations fail, for tests of what a creation function does then.
#pragma once

// The next `count` prototypes the host allocates (CreateCKBehaviorPrototype) come out null, as
// when memory runs out; 0 stops it. Links with tests/support/FailPrototypeCreations.cpp.
void CKHostFailPrototypeCreations(int count);

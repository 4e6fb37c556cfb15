// Grows a vector ahead of a push_back, doubling as push_back would, so that the push itself
// cannot throw: for code that must take memory before it changes anything.
#pragma once

#include "host/internal/HostOnly.h"

#include <vector>

template <class T>
void RoomForOneMore(std::vector<T>& list)
{
    if (list.size() == list.capacity())
        list.reserve(2 * list.size() + 1);
}

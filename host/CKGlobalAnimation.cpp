// CKGlobalAnimation.
#include "host/CKGlobalAnimation.h"

#include <cmath>

// Keeps the last finite step as given, without clamping it.
void CKGlobalAnimation::SetStep(float step)
{
    if (std::isfinite(step))
        Step = step;
}

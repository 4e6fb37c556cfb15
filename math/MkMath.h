// The whole math layer in one include.
#pragma once

#include "math/MkBbox.h"
#include "math/MkFrustum.h"
#include "math/MkMatrix.h"
#include "math/MkPlane.h"
#include "math/MkQuaternion.h"
#include "math/MkRect.h"
#include "math/MkVector.h"

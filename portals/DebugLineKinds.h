// The kinds of the lines the Portals Manager leaves on a render context while it culls
// (CKRenderContext::AddDebugLine). The host keeps such lines with the number it is given and
// knows nothing of what it means; a host application that draws them (the player's map and
// replay page) reads their meaning here.
#pragma once

#include "host/CKDefines.h"

enum PORTALS_DEBUG_LINE_KIND : CKDWORD {
    DEBUG_LINE_OCCLUDER_HULL = 1,       // an edge of the shape an occluder stands for
    DEBUG_LINE_OCCLUDER_SILHOUETTE = 2, // an edge of that shape's outline as the eye sees it:
                                        // what lies beyond it, seen through it, is hidden
    DEBUG_LINE_OCCLUDED = 3,            // from an occluder to an object it hid in this render
                                        // (Object: the object hidden, Cause: the occluder)
    DEBUG_LINE_PASS_CAMERA = 4,         // a camera the portal pass traversed from (Object), from
                                        // its position to the point at its near distance in front
                                        // of it, where the pass starts; one per camera, in order
};

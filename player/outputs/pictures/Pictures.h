// Pictures of a scene, drawn by the player's own rasterizer (Raster.h) and written as PNG.
#pragma once

#include "player/outputs/pictures/Raster.h"

#include <cstdio>
#include <string>

class CKContext;
class SceneView;
struct Scene;

// The scene as the render context's camera sees it, at the render context's size: flat-shaded
// geometry with a depth buffer, entities without geometry as small axis gizmos, hidden objects
// left out. The scene must have a render context. With `showProgress`, a picture that takes
// long shows its progress on standard error.
bool WriteSnapshot(const Scene& scene, const SceneView& view, FILE* file, int& width, int& height, std::string& error,
                   bool showProgress = false);

// The scene seen from straight above (x to the right, z up the picture), fitted to the scene's
// extent: objects with their names, parents linked to children, the camera and its view cone.
// Both draw the view's entities in its colours; the caller refreshes the view first.
bool WriteMap(CKContext& context, const Scene& scene, const SceneView& view, FILE* file, int& width, int& height,
              std::string& error, bool showProgress = false);

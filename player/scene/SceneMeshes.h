// Meshes and materials of a scene file: the two built-in shapes, inline meshes, model files and
// materials with a texture, each checked field by field so that a bad value stops the load with
// its JSON path (through SceneReader), never with a half-built mesh.
#pragma once

#include "player/scene/SceneJson.h"

#include <map>
#include <string>

class CKContext;
class CKMaterial;
class CKMesh;

// The cube -1..1: 24 vertices (four per side, so that each side has its own texture
// coordinates) and 12 faces, every face's front outward. On each side v grows toward the side's
// bottom as seen from outside; on the top and bottom sides "up" is +z.
void BuildBoxMesh(CKMesh* mesh);
// The square -1..1 in z = 0, facing -z: corners bottom left, top left, top right, bottom right
// (seen from its front), faces (0, 1, 2) and (0, 2, 3), v = 0 along the top edge and 1 along
// the bottom.
void BuildQuadMesh(CKMesh* mesh);

// The model files a load has read, by path, each with the first mesh made from it: a file that
// many objects name is imported once (each import is a process of its own) and copied into each
// object's own mesh.
using ModelFileCache = std::map<std::string, const CKMesh*>;

// The mesh a scene gives at `path` ("box", "quad", an inline mesh or {"file": ...}), created in
// the context under `name`. A model file's path is read relative to the scene file's folder.
CKMesh* LoadSceneMesh(CKContext& context, const SceneReader& reader, const Json& value, const std::string& path,
                      const std::string& name, ModelFileCache& models);

// A material ({} or {"texture": {"width": W, "height": H}}) created under `name`, with its
// texture under `name` + ".texture".
CKMaterial* LoadSceneMaterial(CKContext& context, const SceneReader& reader, const Json& value,
                              const std::string& path, const std::string& name);

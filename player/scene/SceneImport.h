// A glTF 2.0 file's node tree, read for an object's "import": every node of the file's scene with
// its placement under its parent, its own triangles and its perspective camera, in the host's
// frame, read with Debian's glTF library.
//
// Handedness: glTF is right-handed, +y up, with column vectors; the host is left-handed with row
// vectors. The model files' rule (MeshLoader.h) is kept for nodes too: a point (x, y, z) of the
// file is (x, y, -z) in the host, so a node's matrix (from its `matrix`, or from its
// translation, rotation (x, y, z, w) and scale) with columns c0..c3 is the host matrix whose rows
// are
//     (c0.x, c0.y, -c0.z)  (c1.x, c1.y, -c1.z)  (-c2.x, -c2.y, c2.z)  (c3.x, c3.y, -c3.z)
// which keeps a node's right and up, and makes its -z (where a glTF camera looks) the host's +Z
// (where a host camera looks). A mesh's triangles are mirrored as model files' are.
//
// The file is outside input, read as model files are: in a child process with the import's time
// budget (RunInChildProcess), within the limits of Limits.h (file size, node count and depth,
// vertices and triangles), every accessor checked against its view and buffer before it is read.
#pragma once

#include "math/MkMatrix.h"
#include "math/MkVector.h"
#include "player/scene/MeshLoader.h"

#include <string>
#include <vector>

struct ImportedNode {
    std::string Name;     // the node's name, or node<i> when it has none ("#2", "#3" on repeats)
    std::string FilePath; // where it is in the file: nodes[i]
    int Parent = -1;      // index in the list, parents first; -1 under the importing object
    MkMatrix Local = MkMatrix::Identity();
    // Its own triangles (every triangle-list primitive of its mesh), in its own frame.
    std::vector<MkVector> Positions;
    std::vector<int> Faces; // three corners each, clockwise seen from the front as the host has them
    bool IsCamera = false;
    float Fov = 0.9f; // horizontal, as the host's cameras
    float Aspect = 4.0f / 3.0f;
    float Near = 0.1f, Far = 1000.0f;
};

// Reads the node tree of the default scene (or the first, or every root when the file has no
// scene) of the .gltf or .glb at `path`. False with a message naming the node's path in the
// file when the file is missing, unreadable, beyond the limits, or its tree is not a tree.
bool ReadNodeTree(const std::string& path, std::vector<ImportedNode>& nodes, std::string& error,
                  const MeshFileOptions& options = {});

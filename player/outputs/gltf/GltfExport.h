// The run as an animated binary glTF 2.0 file (`kinemora play --gltf`): one node per named 3D
// entity, named by its key in the trace, in the hierarchy it had when it joined the view, with
// its mesh (coloured as the pictures colour it) or its camera, and one animation whose channels
// give every node's translation, rotation and scale at each frame's time.
//
// Frames. glTF is right-handed with column vectors; the host is left-handed with row vectors.
// The model files' rule (MeshLoader.h) is kept: a point (x, y, z) of the host is (x, y, -z) in
// the file. A host world matrix with rows r0..r3 (axes, then position) is the glTF matrix whose
// columns are
//     (r0.x, r0.y, -r0.z)  (r1.x, r1.y, -r1.z)  (-r2.x, -r2.y, r2.z)  (r3.x, r3.y, -r3.z)
// so that a camera's host direction (+Z) is its glTF -Z and its up stays +Y, and a rotation's
// quaternion (x, y, z, w) is (-x, -y, z, w) on the other side.
//
// What is exact. Each node's value at a frame's time is its placement in that frame, worked out
// from world matrices: its local placement is its parent node's world matrix inverted, times its
// own. Keys are kept only where a value changes (a key equal to both neighbours is dropped, so
// linear interpolation still passes through every frame's value). Three things glTF cannot say
// are handled so:
//   - hidden or absent (not yet made, or deleted): the node's scale is 0 in that frame, and its
//     scale channel steps (STEP) instead of blending, so that it shows nothing at that time;
//   - a node whose local placement is not a translation, rotation and scale in some frame (a
//     parent scaled unevenly and turned under a child that changed parent, a parent scaled to
//     nothing), or that is drawn while an ancestor node is hidden, is exported under the root
//     with its world placement in every frame;
//   - a world matrix that is itself sheared cannot be a node's placement at all: such keys get
//     the column lengths as scale and the nearest rotation (the axes made square, Z first), and
//     their count is reported (GetApproximatedKeys).
// The nodes' own values are the first frame's placements, hidden nodes' too, so that a tool that
// plays no animation, or an import of the file (SceneImport.h), finds the first frame's world.
// The hierarchy is the one each entity had when first seen; a later change of parent keeps every
// world placement (the local placement is worked out again). The mesh and the camera's lens are
// those of the first frame. Curves, places' boxes and flat entities' rectangles are nodes only.
#pragma once

#include "host/CKDefines.h"
#include "player/view/Palette.h"

#include <cstdint>
#include <string>
#include <vector>

class CKContext;
class FramePlayer;
class SceneView;

class GltfExport {
public:
    GltfExport(CKContext& context, const FramePlayer& player, SceneView& view, std::string sceneName);

    // After each frame: every entity's world matrix and whether it is drawn.
    void RecordFrame();
    // The file's bytes (GLB). False with the reason when the frames' times do not rise or the
    // library refused the model.
    bool Write(std::string& bytes, std::string& error);

    int GetNodeCount() const { return static_cast<int>(Tracks.size()); }
    // Keys of nodes whose world matrix was sheared, given the nearest placement (see above).
    long long GetApproximatedKeys() const { return ApproximatedKeys; }

private:
    // One frame of one entity: its host world matrix, rows 0..3 without the last column.
    struct Sample {
        float Rows[4][3];
        bool Drawn; // present and drawn
    };
    struct Track {
        int FirstFrame = 0; // the frame it joined the view
        int Parent = -1;    // the view index of its parent then, or -1
        CK_ID Mesh = 0;
        bool IsCamera = false;
        float YFov = 0.0f, Aspect = 1.0f, Near = 0.1f, Far = 1000.0f;
        Rgb Color;
        std::vector<Sample> Samples; // one per frame from FirstFrame
    };

    void Capture();

    CKContext& Context;
    const FramePlayer& Player;
    SceneView& View;
    std::string SceneName;
    std::vector<Track> Tracks; // by view index
    std::vector<double> TimesMs;
    long long ApproximatedKeys = 0;
};

// The replay page of `kinemora play --html`: one HTML file that plays the run back in 3D in a
// browser, with three.js (Debian's libjs-three) inlined, the page's own code and the run's record.
//
// While the scene plays, HtmlReplay keeps, after each frame, what changed since the frame before:
// each named 3D entity's world matrix, own scale, visibility (and what hides it), parent, mesh,
// flat size, curve shape, place box, clip rectangle and portal links, and what each behaviour did
// (runs, result, fired outputs, numeric output parameters). Values that stay put are kept once, so a still object costs the
// same for ten frames as for ten thousand. docs/scene-format.md describes the page.
#pragma once

#include "host/CKDefines.h"
#include "math/MkVector.h"
#include "player/scene/SceneClasses.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CK3dEntity;
class CKContext;
class CKMesh;
class FramePlayer;
class SceneView;
struct Scene;

// three.js as the page inlines it: the library and its orbit controls.
struct ThreeLibrary {
    std::string Core;          // three.min.js
    std::string OrbitControls; // examples/js/controls/OrbitControls.js
    std::string Revision;      // as the library declares it ("111")
};

// Where Debian's libjs-three installs three.js, or KINEMORA_THREE_DIR when it is set.
std::string ThreeDirectory();
// Reads and checks both files under `directory`: present, at most 16 MiB each, and defining
// what the page uses. False with a message naming the file and the package otherwise.
bool LoadThreeLibrary(const std::string& directory, ThreeLibrary& library, std::string& error);

// Values of one kind per item (object or behaviour), kept frame by frame where they change.
// A value is a list of 32-bit words (floats or integers, as the page reads them), of a fixed
// width or, with width 0, of any length. Frames in which an item changed one after another form
// a run, so an item that changes every frame costs its values and one run.
class ReplayTrack {
public:
    explicit ReplayTrack(int width) : Width(width) {}

    // Records `count` words as the item's value at `frame` (frames rise) unless they equal its
    // last value. Returns the number of words the record grew by (0 when nothing changed).
    size_t Record(size_t item, int frame, const uint32_t* words, int count);
    size_t GetItemCount() const { return Items.size(); }
    int GetWidth() const { return Width; }

    // The columns the page reads, over the items in order:
    //   start[item]      first run of the item (one more entry at the end),
    //   runs[3 * r ...]  run r: its first frame, the index of its first change, its length,
    //   values           the words of every change, item after item (GetWords),
    //   offsets[change]  first word of each change (variable width only; one more at the end).
    void Index(std::vector<uint32_t>& start, std::vector<uint32_t>& runs, std::vector<uint32_t>& offsets) const;
    const std::vector<uint32_t>& GetWords(size_t item) const { return Items[item].Words; }
    size_t GetWordCount() const;

private:
    struct Item {
        std::vector<uint32_t> Words;
        std::vector<uint32_t> Offsets; // variable width: first word of each change
        std::vector<uint32_t> Runs;    // triples: first frame, index of the first change, length
        int LastFrame = -1;
        uint32_t Changes = 0;
    };
    static constexpr uint32_t NO_VALUE = ~0u;
    int Width;
    std::vector<Item> Items;
    std::vector<uint32_t> Last;      // fixed width: each item's last value
    std::vector<uint32_t> LastCount; // words of each item's last value, NO_VALUE before the first
};

// Where a page goes: a file, through a buffer, or a string.
class PageOutput {
public:
    explicit PageOutput(FILE* file) : File(file) {}
    explicit PageOutput(std::string& text) : Text(&text) {}
    PageOutput(const PageOutput&) = delete;
    PageOutput& operator=(const PageOutput&) = delete;

    void Append(std::string_view text);
    // Base64 of the bytes, continuing across calls; EndBase64 writes the last group.
    void Base64(const void* data, size_t size);
    void EndBase64();
    // Writes out what is buffered; false once a write to the file failed.
    bool Flush();
    size_t GetSize() const { return Size; }

private:
    FILE* File = nullptr;
    std::string* Text = nullptr;
    std::string Buffer;
    size_t Size = 0;
    unsigned char Carry[3] = {};
    int Carried = 0;
    bool Good = true;
};

class HtmlReplay {
public:
    // The record stops growing past this many bytes (a page's data must stay within what a
    // browser decodes at once: its base64 text is a third larger); writing the page then fails
    // with a message.
    static constexpr size_t MAX_DATA_BYTES = size_t(256) << 20;

    // The page's objects are the view's, in its order, under its keys and in its colours.
    HtmlReplay(CKContext& context, const Scene& scene, const FramePlayer& player, SceneView& view,
               std::string sceneName, size_t maxDataBytes = MAX_DATA_BYTES);

    // Keeps what the frame the player has just played changed.
    void RecordFrame();

    // The whole page. False, with nothing written, when the record passed its bound.
    bool WritePage(const ThreeLibrary& three, PageOutput& out, std::string& error) const;
    bool WritePage(const ThreeLibrary& three, std::string& page, std::string& error) const;

    int GetFrames() const { return Frames; }
    size_t GetObjectCount() const { return Objects.size(); }
    size_t GetDataBytes() const { return DataBytes; }

private:
    // What the page keeps of each entity of the view, at the same index.
    struct ObjectInfo {
        std::string ClassName;
        PageDrawing Drawing = PAGE_ENTITY; // as its class's row says (player/scene/SceneClasses.h)
        bool Gone = false;
        // The parent and mesh as last seen, with their indices in the page.
        CK_ID ParentId = 0, MeshId = 0;
        int ParentIndex = -1, MeshIndex = -1;
        // The behaviour whose "TransPlace Objects" group first listed it, or -1. Its box, as the
        // portal pass tests it against the places' boxes, is then kept in the "box" track.
        int TransPlaceBehavior = -1;
    };
    struct MeshInfo {
        std::vector<float> Positions; // x, y, z per vertex, in the mesh's frame
        std::vector<uint32_t> Indices;
    };

    void FindNewObjects();
    int MeshIndex(const CKMesh* mesh);
    int CachedIndex(CK_ID id, CK_ID& cachedId, int& cachedIndex, bool mesh);
    void ReadOcclusion();
    void ReadPassCameras();
    void FindTransPlaceObjects();
    void RecordObject(size_t index, CK3dEntity* entity);
    void RecordBehaviors();
    void RecordNumericOutputs(size_t behavior);
    void Keep(ReplayTrack& track, size_t item, const uint32_t* words, int count);
    void Keep(ReplayTrack& track, size_t item, const float* values, int count);
    std::string SceneJson() const;

    CKContext& Context;
    const Scene& TheScene;
    const FramePlayer& Player;
    SceneView& View;
    std::string SceneName;
    int Frames = 0;
    size_t DataBytes = 0;
    size_t MaxDataBytes;
    bool Full = false; // the record reached MAX_DATA_BYTES and stopped

    std::vector<ObjectInfo> Objects;
    std::vector<MeshInfo> Meshes;
    std::unordered_map<CK_ID, int> MeshById;
    std::unordered_multimap<size_t, int> MeshByContent; // alike meshes are kept once
    int FiredWords = 1; // words of a behaviour's fired-outputs mask
    // Each behaviour with a "TransPlace Objects" input: its index and the input's.
    std::vector<std::pair<int, int>> TransPlaceInputs;
    std::vector<double> Times;
    // Each behaviour's output parameters that hold one number (int, float, percentage, angle),
    // at most MAX_NUMERIC_OUTPUTS of them: the parameter's index and its kind's name.
    static constexpr size_t MAX_NUMERIC_OUTPUTS = 32;
    struct NumericOutput {
        int Parameter;
        const char* Kind;
    };
    std::vector<std::vector<NumericOutput>> NumericOutputs;
    // Occlusion as the render context explained the frame's render: each occluder's hull, kept
    // in its own frame the first time it is seen, and the objects it hid in that frame.
    struct OccluderInfo {
        int Object = -1;                 // index in Objects
        std::vector<float> Positions;    // x, y, z per hull vertex, in the occluder's frame
        std::vector<uint32_t> Edges;     // vertex index pairs
    };
    std::vector<OccluderInfo> Occluders;
    std::unordered_map<CK_ID, size_t> OccluderById;
    std::vector<std::vector<float>> Silhouettes; // this frame, per occluder

    // What the page reads per object: world matrix rows (position, then the three axes with their
    // lengths), unit axes where an axis has no length, own scale, state (visibility, parent + 1,
    // mesh + 1, hiding object + 1), flat size, place box (and TransPlace object's box), clip
    // rectangle, portal links, curve line.
    ReplayTrack Position{3}, Axes{9}, UnitAxes{0}, Scale{3}, State{4}, Size{2}, Box{6}, Clip{4}, Links{0}, Curve{0};
    // Per occluder (in Occluders' order): its outline as the eye saw it, world point pairs.
    ReplayTrack Shadow{0};
    // One item: the cameras the render's portal pass traversed from, in order (none when no pass
    // ran), each as its object index, horizontal field of view, aspect, near and far distances.
    ReplayTrack PassCameras{0};
    std::vector<float> PassCameraValues; // this frame
    ReplayTrack Runs;
    // Per behaviour: which of its numeric outputs have been written (a mask), then each one's
    // value as a 32-bit int or float, as its kind is.
    ReplayTrack Outputs{0};
    std::vector<float> Scratch;
    std::vector<MkVector> CurvePoints;
    std::vector<uint32_t> ScratchWords, LinkWords;
};


// The replay page: recording a run frame by frame and writing it with three.js into one file.
#include "host/CKFlatEntity.h"
#include "player/outputs/replay/HtmlReplay.h"

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKParameterTypes.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/app/FramePlayer.h"
#include "player/scene/Scene.h"
#include "player/scene/SceneJson.h"
#include "player/view/SceneView.h"
#include "portals/DebugLineKinds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

static_assert(std::endian::native == std::endian::little, "the page reads its columns as little-endian words");

const unsigned char PAGE_TEMPLATE_BYTES[] = {
#include "ReplayPageData.inc"
};

// Where Debian's libjs-three installs three.js, and the files the page inlines from there.
constexpr const char* THREE_DIRECTORY = "/usr/share/javascript/three";
constexpr const char* THREE_CORE = "three.min.js";
constexpr const char* THREE_ORBIT_CONTROLS = "examples/js/controls/OrbitControls.js";
constexpr size_t MAX_LIBRARY_BYTES = size_t(16) << 20;

uint32_t Word(int value) { return static_cast<uint32_t>(value); }

bool ReadLibraryFile(const std::string& path, std::string& text, std::string& error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = path + (errno == ENOENT ? ": no such file" : std::string(": ") + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a readable file";
        return false;
    }
    if (static_cast<size_t>(info.st_size) > MAX_LIBRARY_BYTES) {
        error = path + ": " + std::to_string(info.st_size) + " bytes, more than the 16 MiB a library file may have";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    text.resize(static_cast<size_t>(info.st_size));
    size_t read = std::fread(text.data(), 1, text.size(), file);
    bool failed = read != text.size() || std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = path + ": cannot be read whole";
        return false;
    }
    return true;
}

// Inline scripts end at the first "</script" whatever the quoting, and "<!--" can change how
// the browser looks for it; written "<\/script" and "<\!--" they mean the same to JavaScript
// (in strings, regular expressions and comments alike, the only places they can stand).
void MakeInlineSafe(std::string& script)
{
    std::string safe;
    safe.reserve(script.size());
    for (size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        safe.push_back(c);
        if (c != '<')
            continue;
        if (script.compare(i + 1, 3, "!--") == 0)
            safe.push_back('\\');
        else if (i + 7 < script.size() && script[i + 1] == '/' && strncasecmp(&script[i + 2], "script", 6) == 0)
            safe.push_back('\\');
    }
    script.swap(safe);
}

// The revision the library declares: REVISION="111" in the minified build.
std::string FindRevision(const std::string& core)
{
    size_t at = core.find("REVISION");
    while (at != std::string::npos) {
        size_t quote = core.find_first_of("\"'", at);
        if (quote != std::string::npos && quote - at <= 12) {
            size_t end = core.find(core[quote], quote + 1);
            if (end != std::string::npos && end - quote <= 8)
                return core.substr(quote + 1, end - quote - 1);
        }
        at = core.find("REVISION", at + 1);
    }
    return "";
}

// The binary part of the page: named columns of 32- or 64-bit words, each starting on 8 bytes
// so that the page can view it as a typed array in place. A column is written from pieces of
// memory that stay where the record keeps them.
class ColumnPlan {
public:
    struct Piece {
        const void* Data;
        size_t Bytes;
    };

    void Add(const std::string& name, const char* type, size_t wordSize, size_t length, std::vector<Piece> pieces,
             int width = -1)
    {
        Bytes = (Bytes + 7) & ~size_t(7);
        Table[name] = {{"type", type}, {"offset", Bytes}, {"length", length}};
        if (width >= 0)
            Table[name]["width"] = width;
        Columns.push_back({Bytes, std::move(pieces)});
        Bytes += length * wordSize;
    }
    // A column made for the page, kept here until it is written.
    void Add(const std::string& name, const char* type, std::vector<uint32_t> words)
    {
        Made.push_back(std::move(words));
        Add(name, type, 4, Made.back().size(), {{Made.back().data(), Made.back().size() * 4}});
    }

    void Write(PageOutput& out) const
    {
        static const unsigned char ZEROS[8] = {};
        size_t at = 0;
        for (const Column& column : Columns) {
            out.Base64(ZEROS, column.Offset - at);
            at = column.Offset;
            for (const Piece& piece : column.Pieces) {
                out.Base64(piece.Data, piece.Bytes);
                at += piece.Bytes;
            }
        }
        out.EndBase64();
    }

    Json Table = Json::object();
    size_t Bytes = 0;

private:
    struct Column {
        size_t Offset;
        std::vector<Piece> Pieces;
    };
    std::vector<Column> Columns;
    std::deque<std::vector<uint32_t>> Made;
};

// JSON inside <script type="application/json">: "<", ">" and "&" only occur in strings, where
// their \u escapes mean the same, so nothing in a name can close the script.
std::string ScriptSafeJson(const Json& value)
{
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            safe += "\\u003c";
        else if (c == '>')
            safe += "\\u003e";
        else if (c == '&')
            safe += "\\u0026";
        else
            safe.push_back(c);
    }
    return safe;
}

// Text for an HTML element's content or an attribute value.
std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped.push_back(c);
        }
    }
    return escaped;
}

std::string ColorText(Rgb color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.R, color.G, color.B);
    return text;
}

// The "kind" the page's data gives an object drawn otherwise than by its mesh or gizmo; null
// for none (a camera has its projection instead).
const char* PageKind(PageDrawing drawing)
{
    switch (drawing) {
    case PAGE_FLAT:
        return "flat";
    case PAGE_CURVE:
        return "curve";
    case PAGE_CURVE_POINT:
        return "curvePoint";
    case PAGE_PLACE:
        return "place";
    default:
        return nullptr;
    }
}

} // namespace

std::string ThreeDirectory()
{
    const char* directory = std::getenv("KINEMORA_THREE_DIR");
    return directory && *directory ? directory : THREE_DIRECTORY;
}

bool LoadThreeLibrary(const std::string& directory, ThreeLibrary& library, std::string& error)
{
    const std::string hint = " (the page needs three.js from Debian's libjs-three: apt-get install libjs-three)";
    std::string core = directory + "/" + THREE_CORE, controls = directory + "/" + THREE_ORBIT_CONTROLS;
    if (!ReadLibraryFile(core, library.Core, error) || !ReadLibraryFile(controls, library.OrbitControls, error)) {
        error += hint;
        return false;
    }
    library.Revision = FindRevision(library.Core);
    if (library.Revision.empty() || library.Core.find("WebGLRenderer") == std::string::npos) {
        error = core + ": does not define three.js (no REVISION or WebGLRenderer): the file is damaged" + hint;
        return false;
    }
    if (library.OrbitControls.find("OrbitControls") == std::string::npos) {
        error = controls + ": does not define OrbitControls: the file is damaged" + hint;
        return false;
    }
    MakeInlineSafe(library.Core);
    MakeInlineSafe(library.OrbitControls);
    return true;
}

// --- Tracks -----------------------------------------------------------------------------------

size_t ReplayTrack::Record(size_t item, int frame, const uint32_t* words, int count)
{
    if (item >= Items.size()) {
        Items.resize(item + 1);
        LastCount.resize(item + 1, NO_VALUE);
        if (Width > 0)
            Last.resize((item + 1) * static_cast<size_t>(Width));
    }
    // The last values of all items lie side by side, so that comparing with them runs through
    // memory in order; an item's own arrays are touched only when it changes.
    uint32_t lastCount = LastCount[item];
    if (lastCount == static_cast<uint32_t>(count)) {
        const uint32_t* last = Width > 0 ? &Last[item * Width] : Items[item].Words.data() + Items[item].Offsets.back();
        int k = 0;
        while (k < count && words[k] == last[k])
            ++k;
        if (k == count)
            return 0;
    }
    Item& it = Items[item];
    size_t kept = static_cast<size_t>(count);
    // A change in the frame after the last one continues its run. An item that changes frame
    // after frame is likely to go on: its room grows by more than a few values at a time.
    if (it.Changes > 0 && frame == it.LastFrame + 1) {
        ++it.Runs.back();
        if (it.Words.size() + static_cast<size_t>(count) > it.Words.capacity())
            it.Words.reserve(std::max(2 * it.Words.size(), it.Words.size() + 64 * static_cast<size_t>(count)));
    } else {
        it.Runs.insert(it.Runs.end(), {static_cast<uint32_t>(frame), it.Changes, 1});
        kept += 3;
    }
    if (Width == 0) {
        it.Offsets.push_back(static_cast<uint32_t>(it.Words.size()));
        ++kept;
    } else {
        std::copy(words, words + count, &Last[item * Width]);
    }
    it.Words.insert(it.Words.end(), words, words + count);
    it.LastFrame = frame;
    ++it.Changes;
    LastCount[item] = static_cast<uint32_t>(count);
    return kept;
}

void ReplayTrack::Index(std::vector<uint32_t>& start, std::vector<uint32_t>& runs,
                        std::vector<uint32_t>& offsets) const
{
    start.clear();
    runs.clear();
    offsets.clear();
    uint32_t changes = 0, words = 0;
    for (const Item& it : Items) {
        start.push_back(static_cast<uint32_t>(runs.size() / 3));
        for (size_t r = 0; r < it.Runs.size(); r += 3)
            runs.insert(runs.end(), {it.Runs[r], it.Runs[r + 1] + changes, it.Runs[r + 2]});
        if (Width == 0)
            for (uint32_t offset : it.Offsets)
                offsets.push_back(offset + words);
        changes += it.Changes;
        words += static_cast<uint32_t>(it.Words.size());
    }
    start.push_back(static_cast<uint32_t>(runs.size() / 3));
    if (Width == 0)
        offsets.push_back(words);
}

size_t ReplayTrack::GetWordCount() const
{
    size_t words = 0;
    for (const Item& it : Items)
        words += it.Words.size();
    return words;
}

// --- Writing ----------------------------------------------------------------------------------

void PageOutput::Append(std::string_view text)
{
    Size += text.size();
    if (Text) {
        Text->append(text);
        return;
    }
    Buffer.append(text);
    if (Buffer.size() >= (size_t(1) << 20))
        Flush();
}

void PageOutput::Base64(const void* data, size_t size)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Whole groups of three bytes, the first one completed from what the last call left.
    char chunk[4096];
    size_t used = 0;
    auto group = [&](unsigned char a, unsigned char b, unsigned char c) {
        uint32_t v = uint32_t(a) << 16 | uint32_t(b) << 8 | c;
        chunk[used++] = DIGITS[v >> 18];
        chunk[used++] = DIGITS[(v >> 12) & 63];
        chunk[used++] = DIGITS[(v >> 6) & 63];
        chunk[used++] = DIGITS[v & 63];
        if (used == sizeof chunk) {
            Append(std::string_view(chunk, used));
            used = 0;
        }
    };
    size_t i = 0;
    while (Carried > 0 && Carried < 3 && i < size)
        Carry[Carried++] = bytes[i++];
    if (Carried == 3) {
        group(Carry[0], Carry[1], Carry[2]);
        Carried = 0;
    }
    for (; i + 3 <= size; i += 3)
        group(bytes[i], bytes[i + 1], bytes[i + 2]);
    Append(std::string_view(chunk, used));
    while (i < size)
        Carry[Carried++] = bytes[i++];
}

void PageOutput::EndBase64()
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (Carried == 0)
        return;
    uint32_t v = uint32_t(Carry[0]) << 16 | (Carried > 1 ? uint32_t(Carry[1]) << 8 : 0);
    char last[4] = {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], Carried > 1 ? DIGITS[(v >> 6) & 63] : '=', '='};
    Append(std::string_view(last, 4));
    Carried = 0;
}

bool PageOutput::Flush()
{
    if (File && !Buffer.empty()) {
        Good = Good && std::fwrite(Buffer.data(), 1, Buffer.size(), File) == Buffer.size();
        Buffer.clear();
    }
    return Good;
}

// --- Recording --------------------------------------------------------------------------------

HtmlReplay::HtmlReplay(CKContext& context, const Scene& scene, const FramePlayer& player, SceneView& view,
                       std::string sceneName, size_t maxDataBytes)
    : Context(context), TheScene(scene), Player(player), View(view), SceneName(std::move(sceneName)),
      MaxDataBytes(maxDataBytes), Runs(0)
{
    int outputs = 1;
    for (const SceneBehavior& behavior : scene.Behaviors)
        outputs = std::max(outputs, behavior.Behavior->GetOutputCount());
    FiredWords = (outputs + 31) / 32;
    Runs = ReplayTrack(2 + FiredWords);
    // The outputs the page graphs: those that hold one number.
    static const std::pair<CKGUID, const char*> NUMERIC_KINDS[] = {
        {CKPGUID_INT, "int"}, {CKPGUID_FLOAT, "float"}, {CKPGUID_PERCENTAGE, "percentage"}, {CKPGUID_ANGLE, "angle"}};
    NumericOutputs.resize(scene.Behaviors.size());
    for (size_t i = 0; i < scene.Behaviors.size(); ++i) {
        const CKBehavior* beh = scene.Behaviors[i].Behavior;
        for (int p = 0; p < beh->GetOutputParameterCount() && NumericOutputs[i].size() < MAX_NUMERIC_OUTPUTS; ++p) {
            const CKParameterTypeDesc* type = beh->GetOutputParameter(p)->GetTypeDesc();
            for (const auto& [guid, kind] : NUMERIC_KINDS)
                if (type && type->Guid == guid && type->Size == 4)
                    NumericOutputs[i].push_back({p, kind});
        }
    }
    // The behaviours that hand the portal pass a group of TransPlace objects, by the input's name.
    for (size_t i = 0; i < scene.Behaviors.size(); ++i) {
        const CKBehavior* beh = scene.Behaviors[i].Behavior;
        for (int k = 0; k < beh->GetInputParameterCount(); ++k)
            if (std::strcmp(beh->GetInputParameterName(k), "TransPlace Objects") == 0)
                TransPlaceInputs.emplace_back(static_cast<int>(i), k);
    }
    // The managers explain each render (occluders' hulls, what they hid) only when asked.
    if (scene.RenderContext)
        scene.RenderContext->EnableDebugLines(TRUE);
}

void HtmlReplay::Keep(ReplayTrack& track, size_t item, const uint32_t* words, int count)
{
    DataBytes += 4 * track.Record(item, Frames, words, count);
}

void HtmlReplay::Keep(ReplayTrack& track, size_t item, const float* values, int count)
{
    uint32_t words[12];
    uint32_t* target = words;
    if (count > 12) {
        ScratchWords.resize(static_cast<size_t>(count));
        target = ScratchWords.data();
    }
    if (count > 0) // an empty list (a curve without points) may come as a null pointer
        std::memcpy(target, values, sizeof(float) * static_cast<size_t>(count));
    Keep(track, item, target, count);
}

void HtmlReplay::RecordFrame()
{
    if (Full)
        return;
    FindNewObjects();
    ReadOcclusion();
    ReadPassCameras();
    FindTransPlaceObjects();
    for (size_t i = 0; i < Objects.size(); ++i) {
        ObjectInfo& object = Objects[i];
        if (object.Gone)
            continue;
        CK3dEntity* entity = View.Get(static_cast<int>(i)).Entity;
        if (!entity) {
            // Deleted while playing: absent from this frame on.
            const uint32_t absent[4] = {STATE_ABSENT, 0, 0, 0};
            Keep(State, i, absent, 4);
            object.Gone = true;
            continue;
        }
        RecordObject(i, entity);
    }
    RecordBehaviors();
    Times.push_back(Player.GetTimeMs());
    DataBytes += sizeof(double);
    ++Frames;
    if (DataBytes > MaxDataBytes)
        Full = true;
}

// What the last render's occlusion explained: the objects each occluder hid, and the hull of each
// occluder seen for the first time (its edges, brought back into the occluder's frame).
void HtmlReplay::ReadOcclusion()
{
    if (!TheScene.RenderContext)
        return;
    const std::vector<CKDebugLine>& lines = TheScene.RenderContext->GetDebugLines();
    OccluderInfo* building = nullptr;
    CK_ID buildingId = 0;
    MkMatrix toLocal;
    std::map<std::array<uint32_t, 3>, uint32_t> vertexAt; // a vertex's words -> its index in the hull
    auto vertex = [&](const MkVector& world) {
        MkVector local;
        Mk3DMultiplyMatrixVector(local, toLocal, world);
        // Edges that meet at a vertex were brought out of the same hull point, so they give the
        // same words there.
        std::array<uint32_t, 3> words;
        std::memcpy(words.data(), &local.x, sizeof(float));
        std::memcpy(words.data() + 1, &local.y, sizeof(float));
        std::memcpy(words.data() + 2, &local.z, sizeof(float));
        auto [at, added] = vertexAt.emplace(words, uint32_t(building->Positions.size() / 3));
        if (added)
            building->Positions.insert(building->Positions.end(), {local.x, local.y, local.z});
        return at->second;
    };
    for (std::vector<float>& points : Silhouettes)
        points.clear();
    for (const CKDebugLine& line : lines) {
        if (line.Kind == DEBUG_LINE_OCCLUDER_SILHOUETTE) {
            auto known = OccluderById.find(line.Object);
            if (known != OccluderById.end()) {
                Silhouettes.resize(Occluders.size());
                Silhouettes[known->second].insert(Silhouettes[known->second].end(),
                                                  {line.A.x, line.A.y, line.A.z, line.B.x, line.B.y, line.B.z});
            }
        } else if (line.Kind == DEBUG_LINE_OCCLUDER_HULL) {
            if (line.Object != buildingId) {
                buildingId = line.Object;
                building = nullptr;
                auto* occluder = static_cast<CK3dEntity*>(Context.GetObject(line.Object));
                int index = View.IndexOf(occluder);
                if (index >= 0 && !OccluderById.count(line.Object) && Mk3DInverseMatrix(toLocal, occluder->GetWorldMatrix())) {
                    OccluderById.emplace(line.Object, Occluders.size());
                    Occluders.push_back({index, {}, {}});
                    building = &Occluders.back();
                    vertexAt.clear();
                }
            }
            if (building) {
                uint32_t a = vertex(line.A), b = vertex(line.B);
                building->Edges.insert(building->Edges.end(), {a, b});
                DataBytes += 4 * 2;
            }
        }
    }
    Silhouettes.resize(Occluders.size());
    for (size_t k = 0; k < Occluders.size(); ++k)
        Keep(Shadow, k, Silhouettes[k].data(), static_cast<int>(Silhouettes[k].size()));
}

// The cameras the last render's portal pass traversed from, as it explained them, with their
// lenses as they were then.
void HtmlReplay::ReadPassCameras()
{
    PassCameraValues.clear();
    if (TheScene.RenderContext)
        for (const CKDebugLine& line : TheScene.RenderContext->GetDebugLines()) {
            if (line.Kind != DEBUG_LINE_PASS_CAMERA)
                continue;
            CKObject* object = Context.GetObject(line.Object);
            int index = CKIsChildClassOf(object, CKCID_CAMERA) ? View.IndexOf(static_cast<CK3dEntity*>(object)) : -1;
            if (index < 0)
                continue; // a camera the page does not show
            auto* camera = static_cast<CKCamera*>(object);
            PassCameraValues.insert(PassCameraValues.end(),
                                    {static_cast<float>(index), camera->GetFieldOfView(), camera->GetAspect(),
                                     camera->GetNearDistance(), camera->GetFarDistance()});
        }
    Keep(PassCameras, 0, PassCameraValues.data(), static_cast<int>(PassCameraValues.size()));
}

// The view's entities join the record as they join the view, at the same index.
void HtmlReplay::FindNewObjects()
{
    View.Refresh();
    while (Objects.size() < static_cast<size_t>(View.GetCount())) {
        const ViewEntity& entity = View.Get(static_cast<int>(Objects.size()));
        ObjectInfo object;
        if (const SceneClass* sceneClass = FindSceneClass(entity.ClassId))
            object.Drawing = sceneClass->Drawing;
        const char* className = CKClassIDToString(entity.ClassId);
        object.ClassName = className ? className : "3dEntity";
        Objects.push_back(std::move(object));
    }
}

// Meshes join the page when an object first shows them, with their geometry as it is then.
int HtmlReplay::MeshIndex(const CKMesh* mesh)
{
    if (!mesh)
        return -1;
    auto found = MeshById.find(mesh->GetID());
    if (found != MeshById.end())
        return found->second;
    MeshInfo info;
    for (const MkVector& p : mesh->GetPositions())
        info.Positions.insert(info.Positions.end(), {p.x, p.y, p.z});
    for (int index : mesh->GetFaceIndices())
        info.Indices.push_back(static_cast<uint32_t>(index));
    // Scenes often give many objects the same shape, each as a mesh of its own.
    std::string_view positionBytes(reinterpret_cast<const char*>(info.Positions.data()), info.Positions.size() * 4);
    std::string_view indexBytes(reinterpret_cast<const char*>(info.Indices.data()), info.Indices.size() * 4);
    size_t content = std::hash<std::string_view>()(positionBytes) ^ (std::hash<std::string_view>()(indexBytes) << 1);
    auto [first, last] = MeshByContent.equal_range(content);
    for (auto alike = first; alike != last; ++alike)
        if (Meshes[alike->second].Positions == info.Positions && Meshes[alike->second].Indices == info.Indices)
            return MeshById[mesh->GetID()] = alike->second;
    DataBytes += 4 * (info.Positions.size() + info.Indices.size());
    int index = static_cast<int>(Meshes.size());
    Meshes.push_back(std::move(info));
    MeshById[mesh->GetID()] = index;
    MeshByContent.emplace(content, index);
    return index;
}

// The page index of an object's parent or mesh, looked up only when it changed.
int HtmlReplay::CachedIndex(CK_ID id, CK_ID& cachedId, int& cachedIndex, bool mesh)
{
    if (id != cachedId) {
        cachedId = id;
        if (mesh) {
            cachedIndex = MeshIndex(static_cast<CKMesh*>(Context.GetObject(id)));
        } else {
            cachedIndex = View.IndexOf(id);
        }
    }
    return id ? cachedIndex : -1;
}

void HtmlReplay::RecordObject(size_t index, CK3dEntity* entity)
{
    ObjectInfo& object = Objects[index];
    const MkMatrix& world = entity->GetWorldMatrix();
    float position[3] = {world.m[3][0], world.m[3][1], world.m[3][2]};
    Keep(Position, index, position, 3);
    float axes[9];
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            axes[row * 3 + k] = world.m[row][k];
    Keep(Axes, index, axes, 9);
    // An axis scaled to nothing has no direction in the matrix; the host remembers the one it
    // had, and the page shows that one, as the trace does.
    bool degenerate = SceneView::HasFlatAxis(world);
    float units[9];
    if (degenerate) {
        MkVector unit[3];
        SceneView::GetUnitAxes(*entity, unit[0], unit[1], unit[2]);
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                units[row * 3 + k] = unit[row][k];
    }
    Keep(UnitAxes, index, units, degenerate ? 9 : 0);
    MkVector scale = SceneView::GetOwnScale(*entity);
    float scaleValues[3] = {scale.x, scale.y, scale.z};
    Keep(Scale, index, scaleValues, 3);

    int hider = -1;
    EntityState drawnState = View.GetState(*entity, hider);
    const CK3dEntity* parent = entity->GetParent();
    const CKMesh* mesh = entity->GetActiveMesh();
    int parentIndex = CachedIndex(parent ? parent->GetID() : 0, object.ParentId, object.ParentIndex, false);
    int meshIndex = CachedIndex(mesh ? mesh->GetID() : 0, object.MeshId, object.MeshIndex, true);
    uint32_t state[4] = {Word(drawnState), Word(parentIndex + 1), Word(meshIndex + 1),
                         Word(drawnState == STATE_DRAWN ? 0 : hider + 1)};
    Keep(State, index, state, 4);

    if (object.Drawing == PAGE_FLAT) {
        MkVector2 size = static_cast<CKFlatEntity*>(entity)->GetSize();
        float wh[2] = {size.x, size.y};
        Keep(Size, index, wh, 2);
    } else if (object.Drawing == PAGE_CURVE) {
        // The line in the curve's own frame: it changes only when its points do.
        SampleCurve(*static_cast<const CKCurve*>(entity), true, CurvePoints);
        Scratch.clear();
        for (const MkVector& p : CurvePoints)
            Scratch.insert(Scratch.end(), {p.x, p.y, p.z});
        Keep(Curve, index, Scratch.data(), static_cast<int>(Scratch.size()));
    } else if (object.Drawing == PAGE_PLACE) {
        auto* place = static_cast<CKPlace*>(entity);
        MkBbox box = place->GetHierarchyBox(FALSE);
        if (!box.IsValid())
            box = MkBbox(world.GetRow(3), world.GetRow(3)); // an empty place: its origin
        float boxValues[6] = {box.Min.x, box.Min.y, box.Min.z, box.Max.x, box.Max.y, box.Max.z};
        Keep(Box, index, boxValues, 6);
        if (place->GetPortalCount() > 0) {
            const MkRect& clip = place->GetClipRect();
            float rect[4] = {clip.left, clip.top, clip.right, clip.bottom};
            Keep(Clip, index, rect, 4);
        }
        // Each link: the place it leads to, its portal entity (or -1) and whether it is open.
        std::vector<uint32_t>& links = LinkWords;
        links.clear();
        for (int k = 0; k < place->GetPortalCount(); ++k) {
            CK3dEntity* portal = nullptr;
            int other = View.IndexOf(place->GetPortal(k, &portal));
            if (other < 0)
                continue;
            bool open = !portal || portal->IsActiveInCurrentScene();
            links.insert(links.end(), {Word(other), Word(View.IndexOf(portal)), Word(open ? 1 : 0)});
        }
        Keep(Links, index, links.data(), static_cast<int>(links.size()));
    } else if (object.TransPlaceBehavior >= 0) {
        // The box the portal pass tests against the places' (invalid, overlapping nothing, for
        // an entity with nothing to draw).
        MkBbox box = entity->GetHierarchyBox(FALSE);
        float boxValues[6] = {box.Min.x, box.Min.y, box.Min.z, box.Max.x, box.Max.y, box.Max.z};
        Keep(Box, index, boxValues, 6);
    }
}

// The members of the TransPlace groups, which the page explains: the group is read each frame,
// as the portal pass reads it, since a scene may fill it while playing. A member that is not a 3D
// entity makes the pass ignore the group; the page has nothing of it to show either way.
void HtmlReplay::FindTransPlaceObjects()
{
    for (const auto& [behavior, input] : TransPlaceInputs) {
        CKObject* group = TheScene.Behaviors[static_cast<size_t>(behavior)].Behavior->GetInputParameterObject(input);
        if (!CKIsChildClassOf(group, CKCID_GROUP))
            continue;
        auto* members = static_cast<CKGroup*>(group);
        for (int k = 0; k < members->GetObjectCount(); ++k) {
            CKObject* member = members->GetObjectA(k);
            int index = CKIsChildClassOf(member, CKCID_3DENTITY) ? View.IndexOf(static_cast<CK3dEntity*>(member)) : -1;
            if (index >= 0 && Objects[static_cast<size_t>(index)].TransPlaceBehavior < 0)
                Objects[static_cast<size_t>(index)].TransPlaceBehavior = behavior;
        }
    }
}

// What each behaviour did in the frame: its calls (0: it did not run), its result and the
// outputs it fired, as a mask over its outputs in declaration order.
void HtmlReplay::RecordBehaviors()
{
    std::vector<uint32_t>& words = ScratchWords;
    words.resize(static_cast<size_t>(2 + FiredWords));
    for (size_t i = 0; i < TheScene.Behaviors.size(); ++i) {
        const BehaviorFrame& frame = Player.GetBehaviorFrame(static_cast<int>(i));
        std::fill(words.begin(), words.end(), 0u);
        words[0] = Word(frame.Runs);
        if (frame.Runs > 0) {
            words[1] = Word(frame.Result);
            for (int o = 0; o < Player.GetOutputCount(static_cast<int>(i)); ++o)
                if (Player.HasFired(static_cast<int>(i), o))
                    words[2 + o / 32] |= 1u << (o % 32);
        }
        Keep(Runs, i, words.data(), static_cast<int>(words.size()));
        RecordNumericOutputs(i);
    }
}

// The behaviour's numeric outputs as they stand after the frame (an output keeps its value in
// the frames its behaviour does not run). A behaviour that has none keeps nothing.
void HtmlReplay::RecordNumericOutputs(size_t behavior)
{
    const std::vector<NumericOutput>& outputs = NumericOutputs[behavior];
    if (outputs.empty())
        return;
    const CKBehavior* beh = TheScene.Behaviors[behavior].Behavior;
    uint32_t words[1 + MAX_NUMERIC_OUTPUTS] = {};
    for (size_t k = 0; k < outputs.size(); ++k) {
        const CKParameterOut* output = beh->GetOutputParameter(outputs[k].Parameter);
        const void* data = output->GetReadDataPtr();
        if (!output->WasWritten() || !data)
            continue;
        words[0] |= 1u << k;
        std::memcpy(&words[1 + k], data, 4);
    }
    Keep(Outputs, behavior, words, static_cast<int>(1 + outputs.size()));
}

// --- The page ---------------------------------------------------------------------------------

std::string HtmlReplay::SceneJson() const
{
    Json objects = Json::array();
    for (size_t i = 0; i < Objects.size(); ++i) {
        const ObjectInfo& object = Objects[i];
        const ViewEntity& entity = View.Get(static_cast<int>(i));
        Json entry = {{"name", entity.Key}, {"class", object.ClassName}, {"color", ColorText(entity.Color)}};
        // Kinds the page draws differently; a camera's projection as it was when first seen.
        if (object.Drawing == PAGE_CAMERA) {
            if (auto* camera = static_cast<CKCamera*>(Context.GetObject(entity.Id)))
                entry["camera"] = {{"fov", camera->GetFieldOfView()},
                                   {"near", camera->GetNearDistance()},
                                   {"far", camera->GetFarDistance()},
                                   {"aspect", camera->GetAspect()}};
            else
                entry["camera"] = {{"fov", 0.9}, {"near", 0.1}, {"far", 1000}, {"aspect", 4.0 / 3.0}};
        }
        if (const char* kind = PageKind(object.Drawing))
            entry["kind"] = kind;
        if (object.TransPlaceBehavior >= 0)
            entry["transPlace"] = object.TransPlaceBehavior;
        objects.push_back(std::move(entry));
    }

    Json behaviors = Json::array();
    for (const SceneBehavior& slot : TheScene.Behaviors) {
        CKBehavior* beh = slot.Behavior;
        Json outputs = Json::array();
        for (int o = 0; o < beh->GetOutputCount(); ++o)
            outputs.push_back(beh->GetOutputName(o));
        CKBeObject* owner = beh->GetOwner();
        int ownerIndex = -1;
        if (owner && CKIsChildClassOf(owner, CKCID_3DENTITY))
            ownerIndex = View.IndexOf(static_cast<CK3dEntity*>(owner));
        Json entry = {{"name", slot.Name},
                      {"behavior", beh->GetPrototypeName()},
                      {"owner", ownerIndex},
                      {"ownerName", owner ? Json(owner->GetName()) : Json()},
                      {"outputs", std::move(outputs)}};
        const std::vector<NumericOutput>& numeric = NumericOutputs[behaviors.size()];
        if (!numeric.empty()) {
            entry["numeric"] = Json::array();
            for (const NumericOutput& output : numeric)
                entry["numeric"].push_back({{"name", beh->GetOutputParameter(output.Parameter)->GetName()},
                                            {"kind", output.Kind}});
        }
        behaviors.push_back(std::move(entry));
    }

    Json occluders = Json::array();
    for (const OccluderInfo& occluder : Occluders)
        occluders.push_back({{"object", occluder.Object},
                             {"hull", {{"positions", occluder.Positions}, {"edges", occluder.Edges}}}});

    Json palette = Json::object(), states = Json::object();
    for (const NamedColor& color : PAGE_COLORS)
        palette[color.Name] = ColorText(color.Color);
    for (const NamedState& state : ENTITY_STATES)
        states[state.Name] = state.Code;

    Json render = nullptr;
    if (CKRenderContext* rc = TheScene.RenderContext)
        render = {{"camera", View.IndexOf(rc->GetViewCamera())}, {"width", rc->GetWidth()}, {"height", rc->GetHeight()}};

    return ScriptSafeJson({{"format", 1},
                           {"name", SceneName},
                           {"description", TheScene.Description},
                           {"frames", Frames},
                           // The page's colours, "#rrggbb" by name, and the codes of the "state"
                           // track by name.
                           {"palette", std::move(palette)},
                           {"states", std::move(states)},
                           {"render", render},
                           {"objects", std::move(objects)},
                           {"behaviors", std::move(behaviors)},
                           {"firedWords", FiredWords},
                           // Occluders and their hulls: each {"object": index, "hull": {"positions":
                           // [x, y, z, ...] in the occluder's frame, "edges": [a, b, ...]}}; the
                           // "shadow" track, per occluder, holds its outline as the eye saw it.
                           {"occluders", std::move(occluders)}});
}

bool HtmlReplay::WritePage(const ThreeLibrary& three, std::string& page, std::string& error) const
{
    page.clear();
    PageOutput out(page);
    if (WritePage(three, out, error))
        return true;
    page.clear();
    return false;
}

bool HtmlReplay::WritePage(const ThreeLibrary& three, PageOutput& out, std::string& error) const
{
    if (Full) {
        std::string bound = MaxDataBytes % (size_t(1) << 20) == 0 ? std::to_string(MaxDataBytes >> 20) + " MiB"
                                                                 : std::to_string(MaxDataBytes) + " bytes";
        error = "the replay's data passed " + bound + " after " + std::to_string(Frames) + " frames of " +
                std::to_string(Objects.size()) + " objects; play fewer frames (--frames) for a page a browser can open";
        return false;
    }
    // The template's placeholders, in the order they appear.
    static const char* const MARKERS[] = {"{{TITLE}}", "{{SCENE}}", "{{COLUMNS}}",
                                          "{{DATA}}",  "{{THREE}}", "{{ORBIT_CONTROLS}}"};
    std::string_view pageTemplate(reinterpret_cast<const char*>(PAGE_TEMPLATE_BYTES), sizeof PAGE_TEMPLATE_BYTES);
    size_t places[std::size(MARKERS)];
    for (size_t m = 0, at = 0; m < std::size(MARKERS); at = places[m] + std::strlen(MARKERS[m]), ++m)
        if ((places[m] = pageTemplate.find(MARKERS[m], at)) == std::string_view::npos) {
            error = std::string("the page template has no ") + MARKERS[m]; // a build fault, caught by the tests
            return false;
        }

    // Columns are written from where the record keeps them; only their indices are made here.
    ColumnPlan plan;
    plan.Add("times", "f64", 8, Times.size(), {{Times.data(), Times.size() * 8}});
    const std::pair<const char*, const ReplayTrack*> tracks[] = {
        {"position", &Position}, {"axes", &Axes}, {"unitAxes", &UnitAxes}, {"scale", &Scale}, {"state", &State},
        {"size", &Size},         {"box", &Box},   {"clip", &Clip},         {"links", &Links}, {"curve", &Curve},
        {"shadow", &Shadow},     {"runs", &Runs}, {"outputs", &Outputs}, {"passCameras", &PassCameras}};
    std::vector<uint32_t> start, runs, offsets;
    for (const auto& [name, track] : tracks) {
        track->Index(start, runs, offsets);
        std::string prefix = name;
        plan.Add(prefix + ".start", "u32", std::move(start));
        plan.Add(prefix + ".runs", "u32", std::move(runs));
        std::vector<ColumnPlan::Piece> pieces;
        for (size_t item = 0; item < track->GetItemCount(); ++item)
            if (!track->GetWords(item).empty())
                pieces.push_back({track->GetWords(item).data(), track->GetWords(item).size() * 4});
        // Integer tracks and float tracks differ only in how the page views their words.
        bool integers = track == &State || track == &Links || track == &Runs;
        plan.Add(prefix + ".values", integers ? "i32" : "f32", 4, track->GetWordCount(), std::move(pieces),
                 track->GetWidth());
        if (track->GetWidth() == 0)
            plan.Add(prefix + ".offsets", "u32", std::move(offsets));
    }
    Json meshes = Json::array();
    std::vector<ColumnPlan::Piece> positionPieces, indexPieces;
    size_t vertices = 0, indices = 0;
    for (const MeshInfo& mesh : Meshes) {
        meshes.push_back({vertices, mesh.Positions.size() / 3, indices, mesh.Indices.size()});
        positionPieces.push_back({mesh.Positions.data(), mesh.Positions.size() * 4});
        indexPieces.push_back({mesh.Indices.data(), mesh.Indices.size() * 4});
        vertices += mesh.Positions.size() / 3;
        indices += mesh.Indices.size();
    }
    plan.Add("mesh.positions", "f32", 4, vertices * 3, std::move(positionPieces));
    plan.Add("mesh.indices", "u32", 4, indices, std::move(indexPieces));

    size_t at = 0;
    for (size_t m = 0; m < std::size(MARKERS); ++m) {
        out.Append(pageTemplate.substr(at, places[m] - at));
        switch (m) {
        case 0: out.Append(EscapeHtml("kinemora replay: " + SceneName)); break;
        case 1: out.Append(SceneJson()); break;
        case 2: out.Append(ScriptSafeJson({{"columns", plan.Table}, {"meshes", meshes}, {"bytes", plan.Bytes}})); break;
        case 3: plan.Write(out); break;
        case 4: out.Append(three.Core); break;
        default: out.Append(three.OrbitControls); break;
        }
        at = places[m] + std::strlen(MARKERS[m]);
    }
    out.Append(pageTemplate.substr(at));
    if (!out.Flush()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}


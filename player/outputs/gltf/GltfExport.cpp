// The run recorded frame by frame and written as one animated GLB through the glTF library.
#include "player/outputs/gltf/GltfExport.h"

#include "host/CK3dEntity.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "player/app/FramePlayer.h"
#include "player/view/SceneView.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

namespace {

// A glTF placement in double precision: columns 0..2 the axes, column 3 the position.
struct Affine {
    double c[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(double* r, const double* a, const double* b)
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// The host's row-vector, left-handed world matrix as a glTF placement (the mirror of the header).
Affine FromHost(const float rows[4][3])
{
    Affine a;
    for (int i = 0; i < 4; ++i) {
        double sign = i == 2 ? -1.0 : 1.0; // the Z axis turns round with the mirror
        a.c[i][0] = sign * rows[i][0];
        a.c[i][1] = sign * rows[i][1];
        a.c[i][2] = -sign * rows[i][2];
    }
    return a;
}

// a then b's frame: the placement that applies b first, then a.
Affine Multiply(const Affine& a, const Affine& b)
{
    Affine r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            r.c[j][i] = a.c[0][i] * b.c[j][0] + a.c[1][i] * b.c[j][1] + a.c[2][i] * b.c[j][2] + (j == 3 ? a.c[3][i] : 0.0);
    return r;
}

// False for a placement that squashes space (an axis scaled to nothing or two axes in line):
// nothing placed under it can be told apart any more.
bool Invert(const Affine& a, Affine& r)
{
    double rows[3][3];
    Cross(rows[0], a.c[1], a.c[2]);
    Cross(rows[1], a.c[2], a.c[0]);
    Cross(rows[2], a.c[0], a.c[1]);
    double det = Dot(a.c[0], rows[0]);
    double size = Length(a.c[0]) * Length(a.c[1]) * Length(a.c[2]);
    if (!(std::fabs(det) > 1e-9 * size) || !(size > 1e-30))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.c[j][i] = rows[i][j] / det; // row i of the inverse
    for (int i = 0; i < 3; ++i)
        r.c[3][i] = -(r.c[0][i] * a.c[3][0] + r.c[1][i] * a.c[3][1] + r.c[2][i] * a.c[3][2]);
    return true;
}

// Two axes at more than this cosine are not square: the placement is sheared. World matrices
// are floats, and a local placement worked out from two of them is off by a few parts in 10^7.
constexpr double SHEAR_COSINE = 1e-5;
// An axis shorter than this is scaled to nothing.
constexpr double FLAT_AXIS = 1e-20;

struct Trs {
    float T[3], R[4], S[3];
};

// The rotation of three square unit axes (a right-handed basis), as a unit quaternion.
void Quaternion(const double u[3][3], double q[4])
{
    // m[i][j]: row i, column j of the rotation, whose columns are the axes.
    auto m = [&](int i, int j) { return u[j][i]; };
    double trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        q[3] = 0.25 * s;
        q[0] = (m(2, 1) - m(1, 2)) / s;
        q[1] = (m(0, 2) - m(2, 0)) / s;
        q[2] = (m(1, 0) - m(0, 1)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        double s = std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2)) * 2.0;
        q[3] = (m(2, 1) - m(1, 2)) / s;
        q[0] = 0.25 * s;
        q[1] = (m(0, 1) + m(1, 0)) / s;
        q[2] = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        double s = std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2)) * 2.0;
        q[3] = (m(0, 2) - m(2, 0)) / s;
        q[0] = (m(0, 1) + m(1, 0)) / s;
        q[1] = 0.25 * s;
        q[2] = (m(1, 2) + m(2, 1)) / s;
    } else {
        double s = std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1)) * 2.0;
        q[3] = (m(1, 0) - m(0, 1)) / s;
        q[0] = (m(0, 2) + m(2, 0)) / s;
        q[1] = (m(1, 2) + m(2, 1)) / s;
        q[2] = 0.25 * s;
    }
    double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
}

// Any unit axis square to `a`.
void Perpendicular(const double* a, double* r)
{
    double other[3] = {0, 0, 0};
    other[std::fabs(a[0]) < 0.6 ? 0 : 1] = 1.0;
    Cross(r, a, other);
    double length = Length(r);
    for (int i = 0; i < 3; ++i)
        r[i] /= length;
}

// Splits a placement into translation, rotation and scale. A sheared one is refused unless
// `approximate`, where it gets the columns' lengths and the axes made square, Z first (and
// `approximated` is set). An axis scaled to nothing takes any direction square to the others:
// scaled by 0, it changes nothing. `previous` keeps the quaternion on the same side as the last
// key's, so that blending between them takes the short way.
bool Decompose(const Affine& a, bool approximate, const float* previous, Trs& out, bool& approximated)
{
    approximated = false;
    double length[3], u[3][3];
    int flat = 0;
    for (int i = 0; i < 3; ++i) {
        length[i] = Length(a.c[i]);
        if (!(length[i] > FLAT_AXIS)) {
            length[i] = 0.0;
            ++flat;
        }
        for (int k = 0; k < 3; ++k)
            u[i][k] = length[i] > 0.0 ? a.c[i][k] / length[i] : 0.0;
    }
    bool sheared = false;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (length[i] > 0.0 && length[j] > 0.0 && std::fabs(Dot(u[i], u[j])) > SHEAR_COSINE)
                sheared = true;
    if (sheared) {
        if (!approximate)
            return false;
        approximated = true;
        // Z first, then Y made square to it; X follows below.
        double along = Dot(u[1], u[2]);
        for (int k = 0; k < 3; ++k)
            u[1][k] -= along * u[2][k];
        double l = Length(u[1]);
        for (int k = 0; k < 3; ++k)
            u[1][k] /= l;
        double x[3];
        Cross(x, u[1], u[2]);
        double side = Dot(x, u[0]) < 0.0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k)
            u[0][k] = side * x[k];
    }
    // Axes scaled to nothing: completed from the others.
    if (flat == 3) {
        double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(u, identity, sizeof u);
    } else if (flat == 2) {
        int kept = length[0] > 0.0 ? 0 : length[1] > 0.0 ? 1 : 2;
        int next = (kept + 1) % 3, last = (kept + 2) % 3;
        Perpendicular(u[kept], u[next]);
        Cross(u[last], u[kept], u[next]);
    } else if (flat == 1) {
        int gone = length[0] == 0.0 ? 0 : length[1] == 0.0 ? 1 : 2;
        Cross(u[gone], u[(gone + 1) % 3], u[(gone + 2) % 3]);
    }
    // A mirrored placement: the rotation keeps its hand and X takes a negative scale.
    double x[3];
    Cross(x, u[1], u[2]);
    double sign = Dot(x, u[0]) < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k)
        u[0][k] *= sign;
    double q[4];
    Quaternion(u, q);
    if (previous && q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0.0)
        for (double& v : q)
            v = -v;
    for (int k = 0; k < 3; ++k) {
        out.T[k] = static_cast<float>(a.c[3][k]);
        out.S[k] = static_cast<float>(length[k] * (k == 0 ? sign : 1.0));
    }
    for (int k = 0; k < 4; ++k)
        out.R[k] = static_cast<float>(q[k]);
    return true;
}

// Picture colours are sRGB bytes; a material's base colour is linear.
double Linear(unsigned char value)
{
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The buffer the file carries, with the views and accessors over it.
class Builder {
public:
    explicit Builder(tinygltf::Model& model) : Model(model) {}

    // A view of the floats or integers appended from here on (`target` 0 for animation data).
    void BeginView(int target)
    {
        ViewStart = Data.size();
        ViewTarget = target;
        Model.bufferViews.emplace_back();
    }
    void EndView()
    {
        tinygltf::BufferView& view = Model.bufferViews.back();
        view.buffer = 0;
        view.byteOffset = ViewStart;
        view.byteLength = Data.size() - ViewStart;
        view.target = ViewTarget;
    }
    // Appends `count` elements of `width` floats (or indices) as an accessor of the open view.
    template <typename T>
    int Add(const T* values, size_t count, int width, int type, int componentType, bool bounds)
    {
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(Model.bufferViews.size()) - 1;
        accessor.byteOffset = Data.size() - ViewStart;
        accessor.componentType = componentType;
        accessor.count = count;
        accessor.type = type;
        if (bounds) {
            accessor.minValues.assign(static_cast<size_t>(width), 0.0);
            accessor.maxValues.assign(static_cast<size_t>(width), 0.0);
            for (size_t i = 0; i < count; ++i)
                for (int k = 0; k < width; ++k) {
                    double v = static_cast<double>(values[i * static_cast<size_t>(width) + static_cast<size_t>(k)]);
                    double& lo = accessor.minValues[static_cast<size_t>(k)];
                    double& hi = accessor.maxValues[static_cast<size_t>(k)];
                    lo = i == 0 ? v : std::min(lo, v);
                    hi = i == 0 ? v : std::max(hi, v);
                }
        }
        size_t bytes = count * static_cast<size_t>(width) * sizeof(T);
        size_t at = Data.size();
        Data.resize(at + bytes);
        if (bytes)
            std::memcpy(Data.data() + at, values, bytes);
        Model.accessors.push_back(std::move(accessor));
        return static_cast<int>(Model.accessors.size()) - 1;
    }
    std::vector<unsigned char> Data;

private:
    tinygltf::Model& Model;
    size_t ViewStart = 0;
    int ViewTarget = 0;
};

// One channel's values at every frame, kept where they change.
struct Channel {
    std::vector<float> Values; // width floats per frame
    int Width = 3;
};

// The frames whose key is kept: the first, the last, and every one that differs from a
// neighbour. Empty when the value never changes.
std::vector<int> KeptKeys(const Channel& channel, int frames)
{
    const float* v = channel.Values.data();
    size_t w = static_cast<size_t>(channel.Width);
    auto same = [&](int a, int b) {
        return std::memcmp(v + static_cast<size_t>(a) * w, v + static_cast<size_t>(b) * w, w * sizeof(float)) == 0;
    };
    std::vector<int> kept;
    bool changes = false;
    for (int f = 1; f < frames && !changes; ++f)
        changes = !same(f, 0);
    if (!changes)
        return kept;
    for (int f = 0; f < frames; ++f)
        if (f == 0 || f == frames - 1 || !same(f, f - 1) || !same(f, f + 1))
            kept.push_back(f);
    return kept;
}

} // namespace

GltfExport::GltfExport(CKContext& context, const FramePlayer& player, SceneView& view, std::string sceneName)
    : Context(context), Player(player), View(view), SceneName(std::move(sceneName))
{
}

void GltfExport::RecordFrame()
{
    TimesMs.push_back(Player.GetTimeMs());
    Capture();
}

void GltfExport::Capture()
{
    View.Refresh();
    int frame = static_cast<int>(TimesMs.size()) - 1;
    for (int i = static_cast<int>(Tracks.size()); i < View.GetCount(); ++i) {
        const ViewEntity& joined = View.Get(i);
        Track track;
        track.FirstFrame = frame;
        track.Color = joined.Color;
        if (CK3dEntity* entity = joined.Entity) {
            if (CK3dEntity* parent = entity->GetParent())
                track.Parent = View.IndexOf(parent);
            CKMesh* mesh = entity->GetActiveMesh();
            if (mesh && mesh->GetFaceCount() > 0)
                track.Mesh = mesh->GetID();
            if (CKIsChildClassOf(entity, CKCID_CAMERA)) {
                auto* camera = static_cast<CKCamera*>(entity);
                track.IsCamera = true;
                track.Aspect = camera->GetAspect();
                // The host's field of view is horizontal; glTF's is vertical.
                track.YFov = 2.0f * std::atan(std::tan(camera->GetFieldOfView() * 0.5f) / track.Aspect);
                track.Near = camera->GetNearDistance();
                track.Far = camera->GetFarDistance();
            }
        }
        Tracks.push_back(std::move(track));
    }
    for (int i = 0; i < View.GetCount(); ++i) {
        Track& track = Tracks[static_cast<size_t>(i)];
        const CK3dEntity* entity = View.Get(i).Entity;
        Sample sample{};
        if (entity) {
            const MkMatrix& world = entity->GetWorldMatrix();
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 3; ++k)
                    sample.Rows[r][k] = world.m[r][k];
            sample.Drawn = entity->IsDrawn();
        } else if (!track.Samples.empty()) {
            sample = track.Samples.back(); // deleted: where it was last, hidden
            sample.Drawn = false;
        } else {
            sample.Rows[0][0] = sample.Rows[1][1] = sample.Rows[2][2] = 1.0f;
        }
        track.Samples.push_back(sample);
    }
}

bool GltfExport::Write(std::string& bytes, std::string& error)
{
    // A run of no frames exports the scene as it was loaded, without an animation.
    bool animated = !TimesMs.empty();
    if (!animated) {
        TimesMs.push_back(0.0);
        Capture();
    }
    const int frames = static_cast<int>(TimesMs.size());
    std::vector<float> times(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        times[static_cast<size_t>(f)] = static_cast<float>(TimesMs[static_cast<size_t>(f)] / 1000.0);
        if (f > 0 && !(times[static_cast<size_t>(f)] > times[static_cast<size_t>(f) - 1])) {
            error = "the frames' times must rise for an animation, and frame " + std::to_string(f) +
                    " is not later than the one before it";
            return false;
        }
    }
    const int count = static_cast<int>(Tracks.size());
    auto sampleAt = [&](int node, int frame) -> const Sample& {
        const Track& track = Tracks[static_cast<size_t>(node)];
        return track.Samples[static_cast<size_t>(std::max(frame - track.FirstFrame, 0))];
    };
    auto drawn = [&](int node, int frame) {
        return frame >= Tracks[static_cast<size_t>(node)].FirstFrame && sampleAt(node, frame).Drawn;
    };

    // Parents before children: by depth in the first-seen hierarchy (which has no cycle: an
    // entity takes as parent only one already seen or seen with it, in a hierarchy of that frame).
    std::vector<int> depth(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        std::vector<int> chain;
        int at = i;
        while (at >= 0 && depth[static_cast<size_t>(at)] < 0) {
            chain.push_back(at);
            at = Tracks[static_cast<size_t>(at)].Parent;
        }
        int d = at >= 0 ? depth[static_cast<size_t>(at)] : -1;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            depth[static_cast<size_t>(*it)] = ++d;
    }
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return depth[static_cast<size_t>(a)] < depth[static_cast<size_t>(b)]; });

    // Each node's keys, under its parent node where that is exact, otherwise under the root.
    std::vector<int> exportedParent(static_cast<size_t>(count), -1);
    std::vector<std::vector<Trs>> keys(static_cast<size_t>(count));
    // Whether the node shows nothing in the file at a frame: it or an ancestor node is hidden.
    std::vector<std::vector<char>> shadowed(static_cast<size_t>(count));
    std::vector<char> hasHidden(static_cast<size_t>(count), 0);
    // The nodes' own values: the first frame's placement, shown even when hidden then, so that
    // a tool that plays no animation (or an import) finds the scene as its first frame placed it.
    std::vector<Trs> rest(static_cast<size_t>(count));
    ApproximatedKeys = 0;
    for (int node : order) {
        const size_t n = static_cast<size_t>(node);
        std::vector<Trs>& nodeKeys = keys[n];
        nodeKeys.resize(static_cast<size_t>(frames));
        int parent = Tracks[n].Parent;
        bool underParent = parent >= 0;
        for (int f = 0; f < frames && underParent; ++f) {
            const size_t p = static_cast<size_t>(parent);
            Affine inverse;
            bool dummy = false;
            underParent = !(drawn(node, f) && shadowed[p][static_cast<size_t>(f)]) &&
                          Invert(FromHost(sampleAt(parent, f).Rows), inverse) &&
                          Decompose(Multiply(inverse, FromHost(sampleAt(node, f).Rows)), false,
                                    f > 0 ? nodeKeys[static_cast<size_t>(f) - 1].R : nullptr,
                                    nodeKeys[static_cast<size_t>(f)], dummy);
        }
        if (!underParent) {
            for (int f = 0; f < frames; ++f) {
                bool approximated = false;
                Decompose(FromHost(sampleAt(node, f).Rows), true, f > 0 ? nodeKeys[static_cast<size_t>(f) - 1].R : nullptr,
                          nodeKeys[static_cast<size_t>(f)], approximated);
                ApproximatedKeys += approximated ? 1 : 0;
            }
        }
        exportedParent[n] = underParent ? parent : -1;
        rest[n] = nodeKeys[0];
        shadowed[n].resize(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            bool hidden = !drawn(node, f);
            if (hidden) {
                Trs& key = nodeKeys[static_cast<size_t>(f)];
                key.S[0] = key.S[1] = key.S[2] = 0.0f;
                hasHidden[n] = 1;
            }
            shadowed[n][static_cast<size_t>(f)] =
                hidden || (underParent && shadowed[static_cast<size_t>(parent)][static_cast<size_t>(f)]);
        }
    }

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "kinemora play --gltf";
    Builder builder(model);

    // Meshes: one per host mesh and colour, mirrored into the file's frame (MeshLoader.h); meshes
    // of the same triangles and colour (every "box" is a mesh of its own) are written once.
    std::map<std::pair<CK_ID, int>, int> meshes;
    std::map<std::string, int> meshesByContent;
    std::map<int, int> materials; // by packed colour
    std::vector<int> nodeMesh(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        const Track& track = Tracks[static_cast<size_t>(i)];
        auto* mesh = static_cast<CKMesh*>(Context.GetObject(track.Mesh));
        if (!track.Mesh || !mesh || mesh->GetFaceCount() == 0)
            continue;
        int colour = (track.Color.R << 16) | (track.Color.G << 8) | track.Color.B;
        auto found = meshes.find({track.Mesh, colour});
        if (found != meshes.end()) {
            nodeMesh[static_cast<size_t>(i)] = found->second;
            continue;
        }
        auto material = materials.find(colour);
        if (material == materials.end()) {
            tinygltf::Material m;
            m.pbrMetallicRoughness.baseColorFactor = {Linear(track.Color.R), Linear(track.Color.G),
                                                      Linear(track.Color.B), 1.0};
            m.pbrMetallicRoughness.metallicFactor = 0.0;
            m.pbrMetallicRoughness.roughnessFactor = 1.0;
            m.doubleSided = true;
            model.materials.push_back(m);
            material = materials.emplace(colour, static_cast<int>(model.materials.size()) - 1).first;
        }
        std::vector<float> positions;
        positions.reserve(mesh->GetPositions().size() * 3);
        for (const MkVector& p : mesh->GetPositions()) {
            positions.push_back(p.x);
            positions.push_back(p.y);
            positions.push_back(-p.z);
        }
        std::vector<uint32_t> indices;
        const std::vector<int>& corners = mesh->GetFaceIndices();
        indices.reserve(corners.size());
        for (size_t c = 0; c + 2 < corners.size(); c += 3) {
            indices.push_back(static_cast<uint32_t>(corners[c]));
            indices.push_back(static_cast<uint32_t>(corners[c + 2])); // the mirror turns the winding
            indices.push_back(static_cast<uint32_t>(corners[c + 1]));
        }
        std::string content(reinterpret_cast<const char*>(&colour), sizeof colour);
        content.append(reinterpret_cast<const char*>(positions.data()), positions.size() * sizeof(float));
        content.append(reinterpret_cast<const char*>(indices.data()), indices.size() * sizeof(uint32_t));
        auto same = meshesByContent.find(content);
        if (same != meshesByContent.end()) {
            meshes[{track.Mesh, colour}] = same->second;
            nodeMesh[static_cast<size_t>(i)] = same->second;
            continue;
        }
        tinygltf::Primitive primitive;
        builder.BeginView(TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["POSITION"] = builder.Add(positions.data(), positions.size() / 3, 3, TINYGLTF_TYPE_VEC3,
                                                       TINYGLTF_COMPONENT_TYPE_FLOAT, true);
        builder.EndView();
        builder.BeginView(TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        primitive.indices = builder.Add(indices.data(), indices.size(), 1, TINYGLTF_TYPE_SCALAR,
                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, false);
        builder.EndView();
        primitive.material = material->second;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Mesh m;
        m.name = mesh->GetName();
        m.primitives.push_back(std::move(primitive));
        model.meshes.push_back(std::move(m));
        int index = static_cast<int>(model.meshes.size()) - 1;
        meshes[{track.Mesh, colour}] = index;
        meshesByContent.emplace(std::move(content), index);
        nodeMesh[static_cast<size_t>(i)] = index;
    }

    // Nodes, with their values at the first frame.
    model.nodes.resize(static_cast<size_t>(count));
    model.scenes.emplace_back();
    model.scenes[0].name = SceneName;
    model.defaultScene = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = static_cast<size_t>(i);
        tinygltf::Node& node = model.nodes[n];
        node.name = View.Get(i).Key;
        node.mesh = nodeMesh[n];
        const Trs& first = rest[n];
        node.translation = {first.T[0], first.T[1], first.T[2]};
        node.rotation = {first.R[0], first.R[1], first.R[2], first.R[3]};
        node.scale = {first.S[0], first.S[1], first.S[2]};
        if (Tracks[n].IsCamera) {
            tinygltf::Camera camera;
            camera.type = "perspective";
            camera.perspective.aspectRatio = Tracks[n].Aspect;
            camera.perspective.yfov = Tracks[n].YFov;
            camera.perspective.znear = Tracks[n].Near;
            camera.perspective.zfar = Tracks[n].Far;
            model.cameras.push_back(camera);
            node.camera = static_cast<int>(model.cameras.size()) - 1;
        }
        if (exportedParent[n] >= 0)
            model.nodes[static_cast<size_t>(exportedParent[n])].children.push_back(i);
        else
            model.scenes[0].nodes.push_back(i);
    }

    // The animation: each channel's kept keys, all in one view.
    if (animated) {
        tinygltf::Animation animation;
        animation.name = SceneName;
        builder.BeginView(0);
        int allTimes = -1;
        Channel channel;
        std::vector<float> keptTimes, keptValues;
        for (int i = 0; i < count; ++i) {
            const size_t n = static_cast<size_t>(i);
            for (int path = 0; path < 3; ++path) {
                channel.Width = path == 1 ? 4 : 3;
                channel.Values.resize(static_cast<size_t>(frames) * static_cast<size_t>(channel.Width));
                for (int f = 0; f < frames; ++f) {
                    const Trs& key = keys[n][static_cast<size_t>(f)];
                    const float* value = path == 0 ? key.T : path == 1 ? key.R : key.S;
                    std::memcpy(&channel.Values[static_cast<size_t>(f) * static_cast<size_t>(channel.Width)], value,
                                sizeof(float) * static_cast<size_t>(channel.Width));
                }
                std::vector<int> kept = KeptKeys(channel, frames);
                if (kept.empty()) {
                    // Steady at the node's own value: no channel. Steady elsewhere (a node hidden
                    // for the whole run): one key.
                    const Trs& own = rest[n];
                    const float* value = path == 0 ? own.T : path == 1 ? own.R : own.S;
                    if (std::memcmp(value, channel.Values.data(), sizeof(float) * static_cast<size_t>(channel.Width)) == 0)
                        continue;
                    kept.push_back(0);
                }
                tinygltf::AnimationSampler sampler;
                if (static_cast<int>(kept.size()) == frames) {
                    if (allTimes < 0)
                        allTimes = builder.Add(times.data(), times.size(), 1, TINYGLTF_TYPE_SCALAR,
                                               TINYGLTF_COMPONENT_TYPE_FLOAT, true);
                    sampler.input = allTimes;
                    sampler.output = builder.Add(channel.Values.data(), static_cast<size_t>(frames), channel.Width,
                                                 channel.Width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, false);
                } else {
                    keptTimes.clear();
                    keptValues.clear();
                    for (int f : kept) {
                        keptTimes.push_back(times[static_cast<size_t>(f)]);
                        const float* value = &channel.Values[static_cast<size_t>(f) * static_cast<size_t>(channel.Width)];
                        keptValues.insert(keptValues.end(), value, value + channel.Width);
                    }
                    sampler.input = builder.Add(keptTimes.data(), keptTimes.size(), 1, TINYGLTF_TYPE_SCALAR,
                                                TINYGLTF_COMPONENT_TYPE_FLOAT, true);
                    sampler.output = builder.Add(keptValues.data(), kept.size(), channel.Width,
                                                 channel.Width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, false);
                }
                // A hidden node's scale jumps to 0 and back: stepping keeps it out of the frames
                // around, where blending would show it shrinking.
                sampler.interpolation = path == 2 && hasHidden[n] ? "STEP" : "LINEAR";
                animation.samplers.push_back(std::move(sampler));
                tinygltf::AnimationChannel target;
                target.sampler = static_cast<int>(animation.samplers.size()) - 1;
                target.target_node = i;
                target.target_path = path == 0 ? "translation" : path == 1 ? "rotation" : "scale";
                animation.channels.push_back(std::move(target));
            }
        }
        builder.EndView();
        if (!animation.channels.empty())
            model.animations.push_back(std::move(animation));
        else
            model.bufferViews.pop_back();
    }

    if (!builder.Data.empty()) {
        tinygltf::Buffer buffer;
        buffer.data = std::move(builder.Data);
        model.buffers.push_back(std::move(buffer));
    }
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, stream, false, true)) {
        error = "the glTF library could not write the file";
        return false;
    }
    bytes = std::move(stream).str();
    return true;
}

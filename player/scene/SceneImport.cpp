// Reading a glTF file's node tree for "import", in a child process, with the glTF library.
#include "player/scene/SceneImport.h"

#include "player/scene/Limits.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// --- Reading the file (in the child) ---------------------------------------------------------

struct Failure {
    // Says what is wrong without the file's path, which ReadNodeTree puts in front. Thrown
    // anywhere below ReadTree and caught in TreeToBytes, which turns it into a message.
    std::string What;
};

// The bytes of an accessor's elements, checked against its view and its buffer: `count` elements
// of `size` bytes each, `stride` apart.
struct AccessorBytes {
    // Stays null when Count is 0, so read it only inside a loop over Count.
    const unsigned char* First = nullptr;
    size_t Count = 0, Stride = 0;
};

// Throws Failure rather than return a partial view. The pointer it gives leads into the model's
// own buffer, so the model must outlive the result. `limit` counts elements, not bytes.
AccessorBytes ReadAccessor(const tinygltf::Model& model, int index, int type, const std::set<int>& componentTypes,
                           size_t limit, const std::string& where)
{
    std::string at = where + ": accessors[" + std::to_string(index) + "]";
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size())
        throw Failure{at + " does not exist"};
    const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
    if (accessor.type != type || !componentTypes.count(accessor.componentType))
        throw Failure{at + " is not of the type its use needs"};
    if (accessor.sparse.isSparse || accessor.bufferView < 0 ||
        static_cast<size_t>(accessor.bufferView) >= model.bufferViews.size())
        throw Failure{at + " has no buffer view to read (sparse accessors are not read)"};
    // Checked before the caller copies anything, so a huge count in the file cannot make the
    // vectors grow without bound.
    if (accessor.count > limit)
        throw Failure{at + " holds " + std::to_string(accessor.count) + " elements, more than the limit of " +
                      std::to_string(limit)};
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
        throw Failure{at + ": its view names no buffer"};
    const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
    // The offset is tested first so that the subtraction cannot wrap below zero; adding offset and
    // length instead could overflow.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        throw Failure{at + ": bufferViews[" + std::to_string(accessor.bufferView) + "] reaches past the end of its buffer (" +
                      std::to_string(data.size()) + " bytes)"};
    // Bytes in one element: a VEC3 of floats is 4 * 3 = 12.
    size_t size = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType))) *
                  static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
    // A view without a stride holds its elements tightly packed, so they lie one element size
    // apart.
    size_t stride = view.byteStride ? view.byteStride : size;
    AccessorBytes bytes;
    bytes.Count = accessor.count;
    bytes.Stride = stride;
    // Must come before the range check, where count - 1 would wrap round for an empty accessor.
    if (accessor.count == 0)
        return bytes;
    // The last element must end within the view (sizes are bounded by the file size, so these
    // products do not overflow).
    if (accessor.byteOffset > view.byteLength || stride < size ||
        (accessor.count - 1) * stride + size > view.byteLength - accessor.byteOffset)
        throw Failure{at + " reaches past the end of its buffer view"};
    bytes.First = data.data() + view.byteOffset + accessor.byteOffset;
    return bytes;
}

// The node's own triangles: each triangle-list primitive of its mesh, mirrored into the host's
// frame. Other primitives (points, lines, strips, fans) are left out.
void ReadMesh(const tinygltf::Model& model, int meshIndex, ImportedNode& node, size_t& sceneVertices)
{
    std::string where = node.FilePath + ": meshes[" + std::to_string(meshIndex) + "]";
    if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= model.meshes.size())
        throw Failure{where + " does not exist"};
    for (const tinygltf::Primitive& primitive : model.meshes[static_cast<size_t>(meshIndex)].primitives) {
        // A mode of -1 is one that was never set, and glTF's default is a triangle list.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1)
            continue;
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end())
            continue;
        // The primitives of a mesh share the node's one position list, while each one's indices
        // start from 0. After a primitive of 24 positions, corner 0 of the next becomes 24.
        size_t first = node.Positions.size();
        // The limit is what the earlier primitives left over. It cannot wrap, as each earlier read
        // kept the total within MAX_MESH_VERTICES.
        AccessorBytes positions = ReadAccessor(model, position->second, TINYGLTF_TYPE_VEC3,
                                               {TINYGLTF_COMPONENT_TYPE_FLOAT}, MAX_MESH_VERTICES - first, where);
        // Added up over the whole walk, so a mesh that two nodes use counts twice, just as its
        // positions are copied twice.
        sceneVertices += positions.Count;
        if (sceneVertices > MAX_SCENE_VERTICES)
            throw Failure{where + ": the file's meshes hold more than the limit of " +
                          std::to_string(MAX_SCENE_VERTICES) + " vertices"};
        for (size_t i = 0; i < positions.Count; ++i) {
            float p[3];
            // Copied byte by byte because the file's offsets need not suit a float's alignment.
            std::memcpy(p, positions.First + i * positions.Stride, sizeof p);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                throw Failure{where + ": a position is not a finite number"};
            // The mirror negates Z: (1, 2, 3) in the file is (1, 2, -3) here. LocalMatrix applies
            // the same mirror, and the two must change together.
            node.Positions.push_back(MkVector(p[0], p[1], -p[2]));
        }
        // Indices within this primitive, whether read from the file or counted out; `first` is
        // added only when the faces are made.
        std::vector<uint32_t> corners;
        if (primitive.indices >= 0) {
            AccessorBytes indices = ReadAccessor(
                model, primitive.indices, TINYGLTF_TYPE_SCALAR,
                {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                MAX_MESH_TRIANGLES * 3, where);
            // ReadAccessor has already thrown if this index is out of range, so it can be used
            // directly.
            int componentType = model.accessors[static_cast<size_t>(primitive.indices)].componentType;
            for (size_t i = 0; i < indices.Count; ++i) {
                const unsigned char* at = indices.First + i * indices.Stride;
                uint32_t value = 0;
                if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
                    value = *at;
                else if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                    uint16_t v;
                    std::memcpy(&v, at, sizeof v);
                    value = v;
                } else
                    std::memcpy(&value, at, sizeof value);
                // Compared with this primitive's own positions, not the node's: a larger index
                // could otherwise land on a vertex of another primitive.
                if (value >= positions.Count)
                    throw Failure{where + ": an index (" + std::to_string(value) + ") is past the " +
                                  std::to_string(positions.Count) + " positions"};
                corners.push_back(value);
            }
        } else {
            // Without indices, the positions themselves are the corners in order, three to a
            // triangle.
            for (size_t i = 0; i < positions.Count; ++i)
                corners.push_back(static_cast<uint32_t>(i));
        }
        // One or two corners left over at the end make no triangle and are dropped: 7 corners give
        // 2 triangles. Corners 0, 1, 2 are stored as 0, 2, 1.
        for (size_t c = 0; c + 2 < corners.size(); c += 3) {
            // The mirror turns the winding: the front stays the front.
            node.Faces.push_back(static_cast<int>(first + corners[c]));
            node.Faces.push_back(static_cast<int>(first + corners[c + 2]));
            node.Faces.push_back(static_cast<int>(first + corners[c + 1]));
        }
        // The index limit above holds for one primitive; this one holds for the node's primitives
        // together.
        if (node.Faces.size() > MAX_MESH_TRIANGLES * 3)
            throw Failure{where + " holds more than the limit of " + std::to_string(MAX_MESH_TRIANGLES) + " triangles"};
    }
}

// The node's matrix in the file (column-major), from `matrix` or its translation, rotation and
// scale, as the host's local matrix (the mirror of the header).
MkMatrix LocalMatrix(const tinygltf::Node& node, const std::string& where)
{
    double c[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; // c[column][row]
    if (node.matrix.size() == 16) {
        // Column-major: element 13 goes to c[3][1], the Y of the translation.
        for (int i = 0; i < 16; ++i)
            c[i / 4][i % 4] = node.matrix[static_cast<size_t>(i)];
    } else {
        // The values of no movement, no turn and unit scale; a part the node leaves out keeps
        // them.
        double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (node.translation.size() == 3)
            std::copy(node.translation.begin(), node.translation.end(), t);
        if (node.rotation.size() == 4)
            std::copy(node.rotation.begin(), node.rotation.end(), q);
        if (node.scale.size() == 3)
            std::copy(node.scale.begin(), node.scale.end(), s);
        double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Written as a negated comparison so that a NaN length is refused too, along with a zero
        // quaternion, which could not be normalised.
        if (!(length > 0.0) || !std::isfinite(length))
            throw Failure{where + ": its rotation is not a rotation"};
        double x = q[0] / length, y = q[1] / length, z = q[2] / length, w = q[3] / length;
        double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}; // r[row][column]
        // Scale multiplies whole columns, so a point is scaled along the node's own axes first,
        // then rotated, then moved.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                c[col][row] = r[row][col] * s[col];
        for (int row = 0; row < 3; ++row)
            c[3][row] = t[row];
    }
    // Only three values of each of the four lines are written below; the fourth keeps its identity
    // value, whatever the file's matrix holds there.
    MkMatrix m = MkMatrix::Identity();
    for (int col = 0; col < 4; ++col) {
        // The mirror is applied on both sides of the matrix, so a value changes sign when exactly
        // one of its column and row is Z. A translation of (1, 2, 3) becomes (1, 2, -3), while
        // c[2][2] is negated twice and keeps its sign.
        double sign = col == 2 ? -1.0 : 1.0; // the Z axis turns round with the mirror
        m.m[col][0] = static_cast<float>(sign * c[col][0]);
        m.m[col][1] = static_cast<float>(sign * c[col][1]);
        m.m[col][2] = static_cast<float>(-sign * c[col][2]);
        // Tested after the narrowing to float, since a finite double can be too large for a float
        // and turn infinite.
        if (!std::isfinite(m.m[col][0]) || !std::isfinite(m.m[col][1]) || !std::isfinite(m.m[col][2]))
            throw Failure{where + ": its placement is not finite"};
    }
    return m;
}

// Images are not read: a scene's nodes need no texels.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
    // Reporting success lets the load go on; false would make the loader refuse a file over its
    // images.
    return true;
}

// Returns the nodes depth first, each parent before its children, with Parent as an index into the
// returned list rather than into the file. ReadMessage refuses any other order.
std::vector<ImportedNode> ReadTree(const std::string& path)
{
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(SkipImage, nullptr);
    std::string error, warning;
    std::string extension = fs::path(path).extension().string();
    // Makes ".GLB" match as well. The lambda takes an unsigned char because tolower is undefined
    // for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char ch) { return std::tolower(ch); });
    bool binary = extension == ".glb";
    if (!binary && extension != ".gltf")
        throw Failure{"imports read glTF 2.0 files (.gltf or .glb)"};
    bool read = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                       : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    if (!read) {
        // The library's errors can span several lines; this keeps the message on one.
        error.erase(std::remove(error.begin(), error.end(), '\n'), error.end());
        throw Failure{"cannot be read: " + (error.empty() ? std::string("not a glTF 2.0 file") : error)};
    }
    // Bounds the walk and the arrays sized by the node count, and matches the limit ReadMessage
    // sets on the count it receives.
    if (model.nodes.size() > MAX_IMPORTED_NODES)
        throw Failure{std::to_string(model.nodes.size()) + " nodes are more than the limit of " +
                      std::to_string(MAX_IMPORTED_NODES)};

    // The roots: the default scene's, the first scene's, or every node that is no node's child.
    std::vector<int> roots;
    // With no default scene named, scene 0 is used; -1 remains only when the file has no scenes.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : model.scenes.empty() ? -1 : 0;
    if (sceneIndex >= 0) {
        if (static_cast<size_t>(sceneIndex) >= model.scenes.size())
            throw Failure{"scene " + std::to_string(sceneIndex) + " does not exist"};
        roots = model.scenes[static_cast<size_t>(sceneIndex)].nodes;
    } else {
        std::vector<char> isChild(model.nodes.size(), 0);
        for (const tinygltf::Node& node : model.nodes)
            for (int child : node.children)
                if (child >= 0 && static_cast<size_t>(child) < model.nodes.size())
                    isChild[static_cast<size_t>(child)] = 1;
        for (size_t i = 0; i < model.nodes.size(); ++i)
            if (!isChild[i])
                roots.push_back(static_cast<int>(i));
    }

    // Walked without recursion, each node once: a node met again is a cycle or a node shared by
    // two parents, neither of which a tree has.
    struct Step {
        int Node, Parent, Depth;
    };
    std::vector<Step> stack;
    // Pushed in reverse so that they pop in the file's order: roots 4 and 7 go on as 7, 4, and 4
    // comes off first. The children below are pushed the same way.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, -1, 1});
    // For each node of the file, its place in `nodes`, or -1 while unvisited. It serves both to
    // catch a second visit and to go through the nodes in file order at the end; nodes that no
    // root leads to stay -1 and are left out.
    std::vector<int> listed(model.nodes.size(), -1);
    std::vector<ImportedNode> nodes;
    std::map<std::string, int> repeats;
    size_t sceneVertices = 0;
    while (!stack.empty()) {
        Step step = stack.back();
        stack.pop_back();
        std::string where = "nodes[" + std::to_string(step.Node) + "]";
        // Roots and children go on the stack unchecked, so this must come before the index is
        // used.
        if (step.Node < 0 || static_cast<size_t>(step.Node) >= model.nodes.size())
            throw Failure{where + " does not exist"};
        if (listed[static_cast<size_t>(step.Node)] >= 0)
            throw Failure{where + " is reached twice: the nodes make a cycle, or two nodes share a child"};
        // Roots are at depth 1, so a node exactly at the limit is still accepted.
        if (step.Depth > MAX_MODEL_NODE_DEPTH)
            throw Failure{where + " is more than " + std::to_string(MAX_MODEL_NODE_DEPTH) + " levels deep"};
        const tinygltf::Node& source = model.nodes[static_cast<size_t>(step.Node)];
        ImportedNode node;
        // FilePath is for messages, such as nodes[3] ("Wheel"); Name is the node's name in the
        // result, "node3" if the file gives none.
        node.FilePath = where + (source.name.empty() ? "" : " (\"" + source.name + "\")");
        node.Name = source.name.empty() ? "node" + std::to_string(step.Node) : source.name;
        node.Parent = step.Parent;
        node.Local = LocalMatrix(source, node.FilePath);
        if (source.mesh >= 0)
            ReadMesh(model, source.mesh, node, sceneVertices);
        if (source.camera >= 0) {
            if (static_cast<size_t>(source.camera) >= model.cameras.size())
                throw Failure{node.FilePath + ": cameras[" + std::to_string(source.camera) + "] does not exist"};
            const tinygltf::Camera& camera = model.cameras[static_cast<size_t>(source.camera)];
            // A node with any other type of camera is kept as a plain node.
            if (camera.type == "perspective") {
                const tinygltf::PerspectiveCamera& lens = camera.perspective;
                node.IsCamera = true;
                // Aspect must be settled before Fov, which is worked out from it. A missing or
                // non-positive ratio leaves the node's default.
                if (lens.aspectRatio > 0.0)
                    node.Aspect = static_cast<float>(lens.aspectRatio);
                // The host's field of view is horizontal; glTF's is vertical.
                node.Fov = static_cast<float>(2.0 * std::atan(std::tan(lens.yfov * 0.5) * node.Aspect));
                if (lens.znear > 0.0)
                    node.Near = static_cast<float>(lens.znear);
                // No far plane (an infinite projection): the host's default, or beyond the near one.
                node.Far = lens.zfar > lens.znear ? static_cast<float>(lens.zfar) : std::max(1000.0f, node.Near * 1000.0f);
            }
        }
        // nodes.size() is the place this node is about to take, here and as its children's Parent,
        // so both uses must come before the push_back.
        listed[static_cast<size_t>(step.Node)] = static_cast<int>(nodes.size());
        for (auto it = source.children.rbegin(); it != source.children.rend(); ++it)
            stack.push_back({*it, static_cast<int>(nodes.size()), step.Depth + 1});
        nodes.push_back(std::move(node));
    }
    // A repeated name takes "#2", "#3", ... in the order of the file's nodes.
    std::vector<int> byFileOrder;
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i] >= 0)
            byFileOrder.push_back(listed[i]);
    for (int index : byFileOrder) {
        ImportedNode& node = nodes[static_cast<size_t>(index)];
        // Counted under the name as it was before any suffix: three nodes named "Wheel" become
        // "Wheel", "Wheel#2" and "Wheel#3".
        int seen = ++repeats[node.Name];
        if (seen > 1)
            node.Name += "#" + std::to_string(seen);
    }
    return nodes;
}

// --- The child's message ---------------------------------------------------------------------

template <typename T>
void Put(std::string& bytes, const T& value)
{
    // Copies the value's raw memory, so T must be a plain type without pointers. Reader::Get takes
    // it back with the same type and size.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void PutText(std::string& bytes, const std::string& text)
{
    // The length goes first, so the text may hold any byte, zeros included.
    Put(bytes, static_cast<uint64_t>(text.size()));
    bytes += text;
}
template <typename T>
void PutArray(std::string& bytes, const std::vector<T>& array)
{
    Put(bytes, static_cast<uint64_t>(array.size()));
    bytes.append(reinterpret_cast<const char*>(array.data()), array.size() * sizeof(T));
}

// The message: 1 and the nodes, or 0 and what is wrong.
std::string TreeToBytes(const std::string& path)
{
    // ReadMessage reads these fields back in the same order and with the same types; a change to
    // one needs the same change in the other.
    std::string bytes;
    try {
        std::vector<ImportedNode> nodes = ReadTree(path);
        Put(bytes, uint8_t(1));
        Put(bytes, static_cast<uint64_t>(nodes.size()));
        for (const ImportedNode& node : nodes) {
            PutText(bytes, node.Name);
            PutText(bytes, node.FilePath);
            Put(bytes, static_cast<int32_t>(node.Parent));
            Put(bytes, node.Local);
            PutArray(bytes, node.Positions);
            PutArray(bytes, node.Faces);
            Put(bytes, uint8_t(node.IsCamera ? 1 : 0));
            // The order of the four values is fixed by position alone: ReadMessage takes them back
            // as Fov, Aspect, Near, Far.
            float lens[4] = {node.Fov, node.Aspect, node.Near, node.Far};
            Put(bytes, lens);
        }
    } catch (const Failure& failure) {
        // Each handler starts the message afresh, since memory can run out when some nodes are
        // already written and a refusal must begin with its 0.
        bytes.clear();
        Put(bytes, uint8_t(0));
        // Names from the file can make a message very long, so it is cut at 4096 bytes.
        PutText(bytes, failure.What.substr(0, 4096));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        Put(bytes, uint8_t(0));
        PutText(bytes, "needs more memory than there is");
    } catch (const std::exception& e) {
        bytes.clear();
        Put(bytes, uint8_t(0));
        PutText(bytes, std::string("cannot be read: ") + e.what());
    }
    return bytes;
}

// Reads the message back, checking every count against what is left of it.
class Reader {
public:
    // Keeps a reference, not a copy, so the bytes must outlive the reader.
    explicit Reader(const std::string& bytes) : Bytes(bytes) {}
    template <typename T>
    bool Get(T& value)
    {
        // At never passes the end, so the subtraction cannot wrap. A failed read of a single value
        // leaves At where it was.
        if (Bytes.size() - At < sizeof value)
            return false;
        std::memcpy(&value, Bytes.data() + At, sizeof value);
        At += sizeof value;
        return true;
    }
    bool GetText(std::string& text)
    {
        uint64_t size = 0;
        if (!Get(size) || size > Bytes.size() - At)
            return false;
        text.assign(Bytes, At, size);
        At += size;
        return true;
    }
    template <typename T>
    bool GetArray(std::vector<T>& array)
    {
        uint64_t count = 0;
        // Dividing what is left, rather than multiplying the count, keeps a huge count from
        // overflowing, and the test comes before the resize so that it cannot ask for huge memory.
        if (!Get(count) || count > (Bytes.size() - At) / sizeof(T))
            return false;
        array.resize(count);
        if (count)
            std::memcpy(array.data(), Bytes.data() + At, count * sizeof(T));
        At += count * sizeof(T);
        return true;
    }
    // Bytes left over mean that writer and reader disagree, so ReadMessage counts them as failure.
    bool AtEnd() const { return At == Bytes.size(); }

private:
    const std::string& Bytes;
    size_t At = 0;
};

// Returns whether the message is whole, not whether the import worked: a well-formed refusal
// returns true with `what` filled. On false, `nodes` may be partly filled, and the caller clears
// it.
bool ReadMessage(const std::string& bytes, std::vector<ImportedNode>& nodes, std::string& what)
{
    Reader reader(bytes);
    uint8_t ok = 0;
    if (!reader.Get(ok))
        return false;
    // An empty reason is rejected because the caller knows a refusal only by its text not being
    // empty.
    if (!ok)
        return reader.GetText(what) && reader.AtEnd() && !what.empty();
    uint64_t count = 0;
    if (!reader.Get(count) || count > MAX_IMPORTED_NODES)
        return false;
    nodes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ImportedNode& node = nodes[i];
        uint8_t camera = 0;
        int32_t parent = 0;
        float lens[4];
        if (!reader.GetText(node.Name) || !reader.GetText(node.FilePath) || !reader.Get(parent) ||
            !reader.Get(node.Local) || !reader.GetArray(node.Positions) || !reader.GetArray(node.Faces) ||
            !reader.Get(camera) || !reader.Get(lens))
            return false;
        // The first node can only have -1, and node 5 only -1 to 4. This rules out cycles and lets
        // a user of the list go through it once, from front to back.
        if (parent < -1 || parent >= static_cast<int32_t>(i) || node.Faces.size() % 3 != 0)
            return false; // parents come first
        // Checked again on arrival, so that the faces handed on index only their own node's
        // positions, whatever the message held.
        for (int corner : node.Faces)
            if (corner < 0 || static_cast<size_t>(corner) >= node.Positions.size())
                return false;
        node.Parent = parent;
        node.IsCamera = camera != 0;
        node.Fov = lens[0], node.Aspect = lens[1], node.Near = lens[2], node.Far = lens[3];
    }
    return reader.AtEnd();
}

} // namespace

// Checks the file here, then has TreeToBytes read it, in a child process or in this one. Both ways
// give the same bytes and pass through ReadMessage, so the option does not change how a result is
// checked or an error worded.
bool ReadNodeTree(const std::string& path, std::vector<ImportedNode>& nodes, std::string& error,
                  const MeshFileOptions& options)
{
    auto fail = [&](const std::string& what) {
        error = "model file '" + path + "': " + what;
        return false;
    };
    // With an error code these calls report trouble instead of throwing; a failed exists() returns
    // false and ends as "no such file".
    std::error_code ec;
    if (!fs::exists(path, ec))
        return fail("no such file");
    if (!fs::is_regular_file(path, ec))
        return fail("not a regular file");
    uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return fail("cannot be read: " + ec.message());
    // Refused before any reading starts, so an oversized file is never loaded.
    if (size > MAX_MODEL_FILE_BYTES)
        return fail(std::to_string(size) + " bytes is larger than the limit of " +
                    std::to_string(MAX_MODEL_FILE_BYTES) + " bytes");
    std::string bytes, what;
    if (options.InProcess)
        bytes = TreeToBytes(path);
    else if (!RunInChildProcess([&] { return TreeToBytes(path); }, options.ImportBudgetMs,
                                MAX_MODEL_FILE_BYTES * 4 + (size_t(64) << 20), bytes, what))
        return fail("cannot be read: no process to import it in");
    // Set only by the child-process path; read in this process, `what` is still empty and the
    // refusal comes through the message instead.
    if (!what.empty())
        return fail(what);
    nodes.clear();
    std::string refused;
    if (!ReadMessage(bytes, nodes, refused)) {
        nodes.clear();
        return fail("its import ended without a whole result");
    }
    // A refusal leaves `nodes` empty, as ReadMessage returns before it resizes the list.
    if (!refused.empty())
        return fail(refused);
    return true;
}

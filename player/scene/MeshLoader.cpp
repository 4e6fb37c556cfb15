// Model file loading through the importer library, converted to the host's frame.
#include "player/scene/MeshLoader.h"

#include "host/CKMesh.h"
#include "math/MkVector.h"
#include "player/json/Text.h"
#include "player/scene/Limits.h"

#include <assimp/BaseImporter.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The importer follows node trees recursively, also when it frees them; its own thread's stack
// holds trees far deeper than MAX_MODEL_NODE_DEPTH, which a tree must pass before anything
// else walks it.
constexpr size_t IMPORT_STACK_BYTES = size_t(256) << 20;

bool Fail(std::string* error, const std::string& path, const std::string& what)
{
    if (error)
        *error = "model file '" + path + "': " + what;
    return false;
}

bool ReadBytes(const std::string& path, size_t offset, size_t count, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(static_cast<std::streamoff>(offset)))
        return false;
    bytes.resize(count);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

uint32_t LittleEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// --- What a file promises, checked before the importer believes it --------------------------

// A glTF's JSON: its node tree must be a tree (each node the child of one node at most, no node
// its own ancestor) no deeper than the limit, and each buffer must be no longer than the data
// that holds it (`binaryChunk`: the GLB's binary chunk, for a buffer without a uri).
bool CheckGltfJson(const std::string& path, const std::string& text, size_t binaryChunk, std::string& what)
{
    nlohmann::json gltf = nlohmann::json::parse(text, nullptr, false);
    if (gltf.is_discarded() || !gltf.is_object())
        return true; // not JSON the checks understand: the importer gives its own error
    if (gltf.contains("nodes") && gltf["nodes"].is_array()) {
        const nlohmann::json& nodes = gltf["nodes"];
        size_t count = nodes.size();
        std::vector<long long> parent(count, -1);
        for (size_t n = 0; n < count; ++n) {
            const nlohmann::json& node = nodes[n];
            if (!node.is_object() || !node.contains("children") || !node["children"].is_array())
                continue;
            for (const nlohmann::json& child : node["children"]) {
                if (!child.is_number_unsigned() || child.get<unsigned long long>() >= count)
                    continue; // the importer refuses a child that names no node
                size_t c = static_cast<size_t>(child.get<unsigned long long>());
                if (parent[c] >= 0 || c == n) {
                    what = "node " + std::to_string(c) + " is a child of more than one node, or of itself";
                    return false;
                }
                parent[c] = static_cast<long long>(n);
            }
        }
        // Depth by walking up from each node, remembering depths found: linear in the nodes.
        std::vector<int> depth(count, 0);
        for (size_t n = 0; n < count; ++n) {
            std::vector<size_t> chain;
            size_t at = n;
            while (depth[at] == 0) {
                chain.push_back(at);
                if (chain.size() > count) {
                    what = "its node tree goes round in a loop";
                    return false;
                }
                if (parent[at] < 0)
                    break;
                at = static_cast<size_t>(parent[at]);
            }
            int base = depth[at] == 0 ? 0 : depth[at];
            for (size_t k = chain.size(); k-- > 0;) {
                depth[chain[k]] = ++base;
                if (base > MAX_MODEL_NODE_DEPTH) {
                    what = "its node tree is more than " + std::to_string(MAX_MODEL_NODE_DEPTH) + " levels deep";
                    return false;
                }
            }
        }
    }
    if (gltf.contains("buffers") && gltf["buffers"].is_array()) {
        const nlohmann::json& buffers = gltf["buffers"];
        for (size_t b = 0; b < buffers.size(); ++b) {
            const nlohmann::json& buffer = buffers[b];
            if (!buffer.is_object() || !buffer.contains("byteLength") || !buffer["byteLength"].is_number())
                continue;
            double length = buffer["byteLength"].get<double>();
            double available = static_cast<double>(binaryChunk);
            if (buffer.contains("uri") && buffer["uri"].is_string()) {
                std::string uri = buffer["uri"].get<std::string>();
                if (uri.rfind("data:", 0) == 0) {
                    size_t comma = uri.find(',');
                    available = comma == std::string::npos ? 0.0 : (uri.size() - comma - 1) * 0.75;
                } else {
                    std::error_code ec;
                    fs::path file = fs::path(path).parent_path() / uri;
                    auto size = fs::file_size(file, ec);
                    available = ec ? 0.0 : static_cast<double>(size);
                }
            }
            if (!(length >= 0.0) || length > available || length > static_cast<double>(MAX_MODEL_FILE_BYTES)) {
                what = "buffer " + std::to_string(b) + " says it holds " + buffer["byteLength"].dump() +
                       " bytes, more than its data has";
                return false;
            }
        }
    }
    return true;
}

// A GLB: a 12-byte header, then chunks of a length and a type each; the first is the JSON.
bool CheckGlb(const std::string& path, uintmax_t size, std::string& what)
{
    std::string head;
    if (!ReadBytes(path, 0, 20, head) || head.size() < 20)
        return true; // too short for a GLB: the importer says what it is
    uint32_t total = LittleEndian32(head, 8), jsonLength = LittleEndian32(head, 12);
    if (total > size || jsonLength > size - 20) {
        what = "its header promises " + std::to_string(std::max<uint64_t>(total, jsonLength + 20ull)) +
               " bytes, but the file has " + std::to_string(size);
        return false;
    }
    std::string json;
    ReadBytes(path, 20, jsonLength, json);
    size_t binary = 0;
    std::string chunk;
    size_t next = 20 + static_cast<size_t>(jsonLength);
    if (ReadBytes(path, next, 8, chunk) && chunk.size() == 8) {
        uint32_t length = LittleEndian32(chunk, 0);
        if (length > size - next - 8) {
            what = "its binary chunk promises " + std::to_string(length) + " bytes, but the file has " +
                   std::to_string(size - next - 8) + " after it";
            return false;
        }
        binary = length;
    }
    return CheckGltfJson(path, json, binary, what);
}

// A PLY header: it must be one (the importer searches on for ever through some malformed ones),
// and every element's count times the least room one takes must fit in the file.
bool CheckPly(const std::string& path, uintmax_t size, std::string& what)
{
    std::string head;
    ReadBytes(path, 0, 65536, head);
    std::istringstream lines(head);
    std::string line;
    bool ascii = true, ended = false;
    struct Element {
        std::string Name;
        unsigned long long Count;
        unsigned long long Bytes; // least room for one
    };
    std::vector<Element> elements;
    auto typeSize = [](const std::string& type) -> unsigned long long {
        if (type == "char" || type == "uchar" || type == "int8" || type == "uint8")
            return 1;
        if (type == "short" || type == "ushort" || type == "int16" || type == "uint16")
            return 2;
        if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" ||
            type == "float32")
            return 4;
        if (type == "double" || type == "float64")
            return 8;
        return 0; // no PLY type
    };
    for (int number = 1; !ended && std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword, a, b, c, rest;
        words >> keyword >> a >> b >> c;
        bool good = true;
        if (number == 1) {
            good = keyword == "ply" && a.empty();
        } else if (keyword == "format") {
            good = (a == "ascii" || a == "binary_little_endian" || a == "binary_big_endian") && !b.empty();
            ascii = a == "ascii";
        } else if (keyword == "comment" || keyword == "obj_info") {
        } else if (keyword == "element") {
            good = !a.empty() && !b.empty() && b.find_first_not_of("0123456789") == std::string::npos &&
                   b.size() < 19 && c.empty();
            if (good)
                elements.push_back({a, std::stoull(b), 0});
        } else if (keyword == "property") {
            good = !elements.empty() && (a == "list" ? typeSize(b) && typeSize(c) : typeSize(a) && !b.empty());
            if (good) // an empty list holds its count alone; ASCII takes a digit and a space at least
                elements.back().Bytes += ascii ? 2 : typeSize(a == "list" ? b : a);
        } else if (keyword == "end_header") {
            good = a.empty();
            ended = true;
        } else {
            good = false;
        }
        if (!good) {
            what = "its header is no PLY header (line " + std::to_string(number) + ")";
            return false;
        }
    }
    if (!ended) {
        what = "its header has no end_header line in its first 65536 bytes";
        return false;
    }
    double needed = 0.0;
    for (const Element& element : elements) {
        needed += static_cast<double>(element.Count) * static_cast<double>(std::max(element.Bytes, 1ull));
        if (static_cast<double>(element.Count) > static_cast<double>(MAX_MESH_TRIANGLES) * 2.0 || needed > size) {
            what = "its header declares " + std::to_string(element.Count) + " " + element.Name +
                   " elements, more than the file can hold (" + std::to_string(size) + " bytes)";
            return false;
        }
    }
    return true;
}

// The checks are chosen by what the bytes are as well as by the name. Any file that begins with
// "ply" gets the PLY header check, whatever it is called: the importer's PLY reader claims files
// by that word in their first bytes, no other format the importer reads begins with it, and that
// reader searches some broken headers for ever. HasExtensionReader below also keeps the importer
// to the readers of the file's extension; each alone stops a ".gltf" that begins with "ply" from
// reaching the PLY reader unchecked, and with this check it is refused for what it is.
bool CheckPromises(const std::string& path, uintmax_t size, std::string& what)
{
    std::string extension = Lower(fs::path(path).extension().string());
    std::string magic;
    ReadBytes(path, 0, 4, magic);
    if (magic == "glTF")
        return CheckGlb(path, size, what);
    if (magic.rfind("ply", 0) == 0 || extension == ".ply")
        return CheckPly(path, size, what);
    if (extension == ".gltf") {
        std::string text;
        ReadBytes(path, 0, static_cast<size_t>(size), text);
        return CheckGltfJson(path, text, 0, what);
    }
    return true;
}

// --- The node tree the importer built ---------------------------------------------------------

// Checks depth and what flattening the tree would make, without recursion: every node adds
// the vertices and triangles (polygons split into triangles) of each mesh it holds.
bool CheckNodeTree(const aiScene* scene, std::string& what)
{
    if (!scene->mRootNode)
        return true;
    std::vector<std::pair<const aiNode*, int>> open{{scene->mRootNode, 1}};
    unsigned long long vertices = 0, triangles = 0;
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        if (depth > MAX_MODEL_NODE_DEPTH) {
            what = "its node tree is more than " + std::to_string(MAX_MODEL_NODE_DEPTH) + " levels deep";
            return false;
        }
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            const aiMesh* mesh = node->mMeshes[m] < scene->mNumMeshes ? scene->mMeshes[node->mMeshes[m]] : nullptr;
            if (!mesh)
                continue; // the validation step refuses it
            vertices += mesh->mNumVertices;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                if (mesh->mFaces[f].mNumIndices >= 3)
                    triangles += mesh->mFaces[f].mNumIndices - 2;
            if (vertices > MAX_MESH_VERTICES || triangles > MAX_MESH_TRIANGLES) {
                what = "it expands to more than " +
                       (vertices > MAX_MESH_VERTICES ? std::to_string(MAX_MESH_VERTICES) + " vertices"
                                                      : std::to_string(MAX_MESH_TRIANGLES) + " triangles");
                return false;
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; ++c)
            if (node->mChildren[c])
                open.push_back({node->mChildren[c], depth + 1});
    }
    return true;
}

// What the import thread hands back: the host mesh's arrays, or an error.
struct ImportResult {
    bool Ok = false;
    std::string What;
    std::vector<MkVector> Positions;
    std::vector<MkVector2> Uvs;
    std::vector<int> Faces;
};

// The importer reads a file with the reader its extension names. Where several readers share
// an extension (".gltf" has one for each glTF version) it asks each whether it takes the file;
// and where none of them does, or no reader names the extension at all, it offers the file to
// every reader in turn by its content. That last step hands a file to a reader that the checks
// of CheckPromises, chosen by extension and magic, did not prepare for, so it is never taken:
// a file that no reader of its extension takes is refused here, before the importer looks.
bool HasExtensionReader(Assimp::Importer& importer, const std::string& path, std::string& what)
{
    std::string extension = Lower(fs::path(path).extension().string());
    if (!extension.empty())
        extension.erase(0, 1); // the readers list their extensions without the dot
    std::vector<Assimp::BaseImporter*> readers;
    for (size_t i = 0; i < importer.GetImporterCount(); ++i) {
        Assimp::BaseImporter* reader = importer.GetImporter(i);
        std::set<std::string> extensions;
        if (reader)
            reader->GetExtensionList(extensions);
        if (!extension.empty() && extensions.count(extension))
            readers.push_back(reader);
    }
    if (readers.empty()) {
        what = "cannot be read: no reader reads files named '." + extension + "'";
        return false;
    }
    // One reader: the importer hands it the file without asking whether it takes it (a
    // reader's answer is a guess from the file's first bytes, which may refuse a file that it
    // reads well), so that reader is not asked here either.
    if (readers.size() == 1)
        return true;
    for (Assimp::BaseImporter* reader : readers)
        if (reader->CanRead(path, importer.GetIOHandler(), true))
            return true;
    what = "cannot be read: it is not a file that a reader of '." + extension + "' files takes";
    return false;
}

void Import(const std::string& path, ImportResult& result)
{
    // Read as the file gives it, checked, then triangulated, with the node transforms baked into
    // the vertices, duplicated corners merged, points and lines split from triangles, and what
    // was built checked again.
    Assimp::Importer importer;
    if (!HasExtensionReader(importer, path, result.What))
        return;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) {
        result.What = std::string("cannot be read: ") + importer.GetErrorString();
        return;
    }
    if (!CheckNodeTree(scene, result.What))
        return;
    const unsigned flags = aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices |
                           aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    scene = importer.ApplyPostProcessing(flags);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        result.What = std::string("cannot be read: ") + importer.GetErrorString();
        return;
    }

    std::vector<MkVector>& positions = result.Positions;
    std::vector<MkVector2>& uvs = result.Uvs;
    std::vector<int>& faces = result.Faces;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* source = scene->mMeshes[m];
        if (!(source->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        size_t base = positions.size();
        if (base + source->mNumVertices > MAX_MESH_VERTICES) {
            result.What = "more than " + std::to_string(MAX_MESH_VERTICES) + " vertices";
            return;
        }
        for (unsigned v = 0; v < source->mNumVertices; ++v) {
            const aiVector3D& p = source->mVertices[v];
            MkVector position(p.x, p.y, -p.z);
            if (!IsFinite(position)) {
                result.What = "a vertex position is not a finite number";
                return;
            }
            positions.push_back(position);
            MkVector2 uv(0.0f, 0.0f);
            if (source->HasTextureCoords(0)) {
                const aiVector3D& t = source->mTextureCoords[0][v];
                uv = MkVector2(t.x, 1.0f - t.y);
                if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) {
                    result.What = "a texture coordinate is not a finite number";
                    return;
                }
            }
            uvs.push_back(uv);
        }
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            const aiFace& face = source->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            for (unsigned corner : {0u, 2u, 1u}) {
                unsigned index = face.mIndices[corner];
                if (index >= source->mNumVertices) {
                    result.What = "a face names a vertex that does not exist";
                    return;
                }
                faces.push_back(static_cast<int>(base + index));
            }
            if (faces.size() / 3 > MAX_MESH_TRIANGLES) {
                result.What = "more than " + std::to_string(MAX_MESH_TRIANGLES) + " triangles";
                return;
            }
        }
    }
    if (faces.empty()) {
        result.What = "holds no triangles";
        return;
    }
    result.Ok = true;
}

struct ImportJob {
    const std::string* Path;
    ImportResult* Result;
};

void* RunImport(void* argument)
{
    auto* job = static_cast<ImportJob*>(argument);
    try {
        Import(*job->Path, *job->Result);
    } catch (const std::bad_alloc&) {
        job->Result->Ok = false;
        job->Result->What = "needs more memory than there is";
    } catch (const std::exception& e) {
        job->Result->Ok = false;
        job->Result->What = std::string("cannot be read: ") + e.what();
    }
    return nullptr;
}

// Runs the import on a thread with a large stack, and waits for it.
bool ImportOnLargeStack(const std::string& path, ImportResult& result)
{
    ImportJob job{&path, &result};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, IMPORT_STACK_BYTES);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, RunImport, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

// --- The import in a child process ------------------------------------------------------------

// What the child writes to the pipe: this header, the message's bytes, then the positions, the
// texture coordinates (one for each position) and the faces' corners.
struct ChildHeader {
    uint32_t Ok;
    uint32_t WhatBytes;
    uint64_t Positions;
    uint64_t Corners;
};

// The most the child can send: a message, then arrays within the mesh limits.
constexpr size_t MAX_WHAT_BYTES = 4096;
constexpr size_t MAX_CHILD_BYTES = sizeof(ChildHeader) + MAX_WHAT_BYTES +
                                   MAX_MESH_VERTICES * (sizeof(MkVector) + sizeof(MkVector2)) +
                                   MAX_MESH_TRIANGLES * 3 * sizeof(int);

bool WriteAll(int fd, const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The mesh import's result as the child sends it: imported as the in-process mode does.
std::string ImportToBytes(const std::string& path)
{
    ImportResult result;
    if (!ImportOnLargeStack(path, result))
        result.What = "cannot be read: no thread to import it on";
    if (!result.Ok) {
        result.Positions.clear();
        result.Uvs.clear();
        result.Faces.clear();
    }
    result.What.resize(std::min(result.What.size(), MAX_WHAT_BYTES));
    ChildHeader header{result.Ok ? 1u : 0u, static_cast<uint32_t>(result.What.size()), result.Positions.size(),
                       result.Faces.size()};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += result.What;
    bytes.append(reinterpret_cast<const char*>(result.Positions.data()), result.Positions.size() * sizeof(MkVector));
    bytes.append(reinterpret_cast<const char*>(result.Uvs.data()), result.Uvs.size() * sizeof(MkVector2));
    bytes.append(reinterpret_cast<const char*>(result.Faces.data()), result.Faces.size() * sizeof(int));
    return bytes;
}

// Reads what the child sent back into `result`; false if it is not one whole message.
bool ReadChildResult(const std::string& bytes, ImportResult& result)
{
    ChildHeader header;
    if (bytes.size() < sizeof header)
        return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.WhatBytes > MAX_WHAT_BYTES || header.Positions > MAX_MESH_VERTICES ||
        header.Corners > MAX_MESH_TRIANGLES * 3 || header.Corners % 3 != 0)
        return false;
    size_t at = sizeof header;
    size_t expected = at + header.WhatBytes + header.Positions * (sizeof(MkVector) + sizeof(MkVector2)) +
                      header.Corners * sizeof(int);
    if (bytes.size() != expected)
        return false;
    result.Ok = header.Ok != 0;
    result.What.assign(bytes, at, header.WhatBytes);
    at += header.WhatBytes;
    // An empty array's data() may be null, which memcpy may not be given even for no bytes.
    auto take = [&](auto& array, size_t count) {
        array.resize(count);
        if (count > 0)
            std::memcpy(array.data(), bytes.data() + at, count * sizeof(array[0]));
        at += count * sizeof(array[0]);
    };
    take(result.Positions, header.Positions);
    take(result.Uvs, header.Positions);
    take(result.Faces, header.Corners);
    for (int corner : result.Faces)
        if (corner < 0 || static_cast<uint64_t>(corner) >= header.Positions)
            return false;
    return true;
}

// Why a child that sent no whole result ended: killed (by the kernel when it took too much
// memory, say), crashed in the importer, or left with an error of its own.
std::string ChildEnd(int status)
{
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        return std::string(signal == SIGKILL || signal == SIGTERM ? "its import was killed" : "its import crashed") +
               " (signal " + std::to_string(signal) + (name ? std::string(": ") + name : "") + ")";
    }
    return "its import ended without a result (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

pid_t WaitFor(pid_t child, int* status)
{
    pid_t ended;
    do
        ended = waitpid(child, status, 0);
    while (ended < 0 && errno == EINTR);
    return ended;
}

} // namespace

bool RunInChildProcess(const std::function<std::string()>& work, int budgetMs, size_t maxBytes, std::string& bytes,
                       std::string& what)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        // A player that is killed (a user's kill, a fuzzer's time-out) takes its import with
        // it rather than leave a child that may read for ever. The signal follows the thread
        // that forked, which waits for the child below; the parent may have gone already.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        // Leaves with _exit, so that nothing of the parent's (its stdio buffers, its exit
        // handlers) runs twice.
        std::string result;
        try {
            result = work();
        } catch (...) {
            _exit(1);
        }
        _exit(WriteAll(fds[1], result.data(), result.size()) ? 0 : 1);
    }
    close(fds[1]);

    // Read until the child closes its end (by leaving, or by dying) or the budget runs out.
    enum { READING, CLOSED, PAST_BUDGET, OVERFULL, PIPE_FAILED } state = READING;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(budgetMs, 0));
    bytes.clear();
    char chunk[65536];
    while (state == READING) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            state = PAST_BUDGET;
            break;
        }
        pollfd wait{fds[0], POLLIN, 0};
        int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR)
                state = PIPE_FAILED;
            continue;
        }
        ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            state = PIPE_FAILED;
        else if (got == 0)
            state = CLOSED;
        else if (bytes.append(chunk, static_cast<size_t>(got)).size() > maxBytes)
            state = OVERFULL;
    }
    close(fds[0]);
    if (state != CLOSED)
        kill(child, SIGKILL);
    int status = 0;
    if (WaitFor(child, &status) != child)
        status = 0;

    what.clear();
    switch (state) {
    case PAST_BUDGET:
        what = "its import took longer than the limit of " +
               (budgetMs % 1000 == 0 && budgetMs > 0 ? std::to_string(budgetMs / 1000) + " s"
                                                     : std::to_string(budgetMs) + " ms") +
               " and was stopped";
        break;
    case OVERFULL:
        what = "its import sent back more than the limits allow";
        break;
    case PIPE_FAILED:
        what = "cannot be read: the import's result could not be received";
        break;
    default:
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            what = ChildEnd(status);
    }
    if (!what.empty())
        bytes.clear();
    return true;
}

namespace {

// Imports in a child process and waits for its result at most `budgetMs`. False (with `result`
// untouched) only when no child could be started; every other end fills `result`.
bool ImportInChildProcess(const std::string& path, int budgetMs, ImportResult& result)
{
    std::string bytes, what;
    if (!RunInChildProcess([&] { return ImportToBytes(path); }, budgetMs, MAX_CHILD_BYTES, bytes, what))
        return false;
    result = ImportResult();
    if (!what.empty()) {
        result.What = what;
    } else if (!ReadChildResult(bytes, result)) {
        result = ImportResult();
        result.What = "its import ended without a whole result";
    }
    return true;
}

} // namespace

bool LoadMeshFile(const std::string& path, CKMesh* mesh, std::string* error, const MeshFileOptions& options)
{
    if (!mesh)
        return Fail(error, path, "no mesh to load into");
    std::error_code ec;
    if (!fs::exists(path, ec))
        return Fail(error, path, "no such file");
    if (!fs::is_regular_file(path, ec))
        return Fail(error, path, "not a regular file");
    uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return Fail(error, path, "cannot be read: " + ec.message());
    if (size > MAX_MODEL_FILE_BYTES)
        return Fail(error, path, std::to_string(size) + " bytes is larger than the limit of " +
                                     std::to_string(MAX_MODEL_FILE_BYTES) + " bytes");
    std::string what;
    if (!CheckPromises(path, size, what))
        return Fail(error, path, what);

    ImportResult result;
    if (options.InProcess) {
        if (!ImportOnLargeStack(path, result))
            return Fail(error, path, "cannot be read: no thread to import it on");
    } else if (!ImportInChildProcess(path, options.ImportBudgetMs, result)) {
        return Fail(error, path, "cannot be read: no process to import it in");
    }
    if (!result.Ok)
        return Fail(error, path, result.What);

    int vertexCount = static_cast<int>(result.Positions.size());
    int faceCount = static_cast<int>(result.Faces.size() / 3);
    mesh->SetFaceCount(0);
    mesh->SetVertexCount(vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        mesh->SetVertexPosition(v, result.Positions[v]);
        mesh->SetVertexTextureCoordinates(v, result.Uvs[v].x, result.Uvs[v].y);
    }
    mesh->SetFaceCount(faceCount);
    for (int f = 0; f < faceCount; ++f)
        mesh->SetFaceVertexIndex(f, result.Faces[f * 3], result.Faces[f * 3 + 1], result.Faces[f * 3 + 2]);
    return true;
}

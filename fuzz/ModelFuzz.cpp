// Fuzz target: any bytes as a model file, read as the scene loader reads one. The first byte
// picks the file's extension (the importer chooses its reader by it, then by the content); the
// rest is the file. Whatever the bytes, the load must end by itself with a mesh or an error.
#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "player/scene/MeshLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
const char* const EXTENSIONS[] = {".obj", ".gltf", ".glb", ".ply", ".stl", ".off", ".dae", ".fbx"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string folder = [] {
        char name[] = "/tmp/kinemora-model-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    std::string path = folder + "/model" + EXTENSIONS[data[0] % (sizeof EXTENSIONS / sizeof EXTENSIONS[0])];
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    CKContext context;
    CKMesh* mesh = context.CreateObjectOfClass<CKMesh>("model");
    std::string error;
    MeshFileOptions options;
    options.InProcess = true; // its counters see the importer only in this process
    LoadMeshFile(path, mesh, &error, options);
    std::remove(path.c_str());
    return 0;
}

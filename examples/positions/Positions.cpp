// Plays a scene file and prints the world position of one of its entities after each frame:
//     positions SCENE NAME [FRAMES]
// one line per frame, "frame x y z", each number the shortest text that reads back as the same
// float, as the trace writes them. FRAMES defaults to the frames the scene asks for.
#include "kinemora/Kinemora.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

std::string FloatText(float value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: positions SCENE NAME [FRAMES]\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<kinemora::Scene> scene = kinemora::Scene::Load(argv[1], &error);
    if (!scene) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::string name = argv[2];
    int frames = argc == 4 ? std::atoi(argv[3]) : scene->SceneFrames();
    if (!scene->WorldMatrix(name)) {
        std::fprintf(stderr, "positions: %s has no entity named \"%s\"\n", argv[1], argv[2]);
        return 2;
    }
    for (int frame = 0; frame < frames; ++frame) {
        scene->Step();
        // Row 3 of a world matrix is the position. An entity deleted while playing has none.
        std::optional<kinemora::Matrix> world = scene->WorldMatrix(name);
        if (!world) {
            std::printf("%d gone\n", frame);
            continue;
        }
        const kinemora::Matrix& m = *world;
        std::printf("%d %s %s %s\n", frame, FloatText(m[12]).c_str(), FloatText(m[13]).c_str(),
                    FloatText(m[14]).c_str());
    }
    return 0;
}

// The built-in demo: the build turns scenes/demo.json into DemoSceneData.inc, a list of its
// bytes, so the file and the demo never differ.
#include "player/app/DemoScene.h"

namespace {
const unsigned char DEMO_SCENE_BYTES[] = {
#include "DemoSceneData.inc"
};
} // namespace

std::string DemoSceneText()
{
    return std::string(reinterpret_cast<const char*>(DEMO_SCENE_BYTES), sizeof DEMO_SCENE_BYTES);
}

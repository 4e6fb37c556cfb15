// Builds a parsed scene file in a host context: objects (created in list order, then parented,
// then placed), behaviours (created from the module's declarations and loaded step by step as
// a saved file would be), script links and the player's render context.
#pragma once

#include "player/scene/Scene.h"
#include "player/scene/SceneJson.h"

#include <string>

class CKContext;
class LoadedModule;

struct SceneLoadOptions {
    // Warnings (Scene::Warnings) fail the load as errors do.
    bool WarningsAreErrors = false;
};

// false with the first error ("scene.json: objects[3].position: expected 3 numbers, got 2").
// Objects made before the error stay in the context; the caller drops the context and runs
// nothing.
bool LoadScene(CKContext& context, const LoadedModule& module, const Json& document, const std::string& fileName,
               Scene& scene, std::string& error, const SceneLoadOptions& options = {});

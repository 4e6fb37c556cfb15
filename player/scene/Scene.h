// A scene built in a host context: what the frame loop needs to play it. The host objects
// themselves live in the context; this holds their handles, the order of the behaviours, the
// script links and the activations the scene asks for.
#pragma once

#include "host/CKDefines.h"

#include <string>
#include <vector>

class CKBehavior;
class CKRenderContext;

struct SceneBehavior {
    std::string Name;
    CKBehavior* Behavior = nullptr;
    CK_ID Id = 0;
};

// An output of one behaviour feeding an input of another (or the same) behaviour, `Delay`
// frames later (0: in the same frame).
struct SceneLink {
    int FromBehavior = 0;
    int FromOutput = 0;
    int ToBehavior = 0;
    int ToInput = 0;
    int Delay = 1;
};

struct SceneActivation {
    int Behavior = 0;
    int Input = 0;
};

struct Scene {
    std::string FileName;    // as given, for messages
    std::string Description; // the scene's own one-line comment
    int Frames = 1;
    std::vector<float> FrameTimes{16.0f}; // DeltaTime of each frame in ms, used in turn
    bool Playing = true;

    std::vector<SceneBehavior> Behaviors; // in the scene's order, which is the running order
    std::vector<SceneLink> Links;
    std::vector<SceneActivation> Start;      // activated before frame 0
    std::vector<SceneActivation> EveryFrame; // activated at the start of every frame

    // The player's render context; null when the scene has no "render".
    CKRenderContext* RenderContext = nullptr;

    // Values that loaded but are most likely mistakes ("file: path: what"), in file order.
    std::vector<std::string> Warnings;
};

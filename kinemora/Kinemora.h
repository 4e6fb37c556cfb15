// Kinemora inside a program: a scene loaded from its JSON (docs/scene-format.md) or built in code
// through the host, played frame by frame exactly as `kinemora play` plays it, and read back as
// world matrices or as the trace's records. The module is loaded through its three exports, from
// where this library lies (beside it in a build, lib/kinemora/ in an installed tree).
//
//     std::string error;
//     std::unique_ptr<kinemora::Scene> scene = kinemora::Scene::Load("scenes/demo.json", &error);
//     if (!scene) { std::fprintf(stderr, "%s\n", error.c_str()); return 2; }
//     scene->Play(10);
//     std::optional<kinemora::Matrix> cart = scene->WorldMatrix("Cart"); // (*cart)[12..14]: position
//
// Everything else the host offers is reached through Context(). A scene is used from one thread
// at a time.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKBeObject;
class CKBehavior;
class CKContext;

namespace kinemora {

// A world matrix as the host keeps it, 16 floats in rows of four: rows 0-2 are the entity's X
// (right), Y (up) and Z (direction) axes, scaled, and row 3 its position (m[12], m[13], m[14]).
using Matrix = std::array<float, 16>;

// A scene's JSON text, and the name messages give it ("scene.json: objects[3].position: ...").
struct SceneText {
    std::string Json;
    std::string Name = "scene.json";
};

class Scene {
public:
    // Reads and builds the scene file at `path`. Null on failure, with the message `kinemora play`
    // prints in *error (when not null): "kinemora: cannot read the scene x.json: ...", or the
    // file, the JSON path and the cause.
    static std::unique_ptr<Scene> Load(const std::string& path, std::string* error);
    // The same from the scene's text.
    static std::unique_ptr<Scene> Load(const SceneText& text, std::string* error);
    // An empty scene (no objects, frames of 16 ms) to build in code through Context() and
    // AddBehavior; null with the message when the module cannot be loaded.
    static std::unique_ptr<Scene> Create(std::string* error);

    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Building in code, before the first frame (false, nothing done, once one has played or
    // when a name is not found). AddBehavior makes a behaviour from the module's declaration
    // `declaration` ("Look At") on `owner` (may be null) and puts it last in the running order.
    CKBehavior* AddBehavior(const std::string& declaration, const std::string& name, CKBeObject* owner);
    // An output of one behaviour activates an input of another (or the same) `delay` frames
    // later (0: in the same frame), as a scene's "links" do.
    bool Link(CKBehavior* from, const std::string& output, CKBehavior* to, const std::string& input, int delay = 1);
    // The input is activated before the first frame ("start"), or at every frame ("every_frame").
    bool Start(CKBehavior* behavior, const std::string& input);
    bool EveryFrame(CKBehavior* behavior, const std::string& input);

    // Plays one frame, or `frames` of them (nothing for 0 or less). A scene plays on past the
    // frames it asks for (SceneFrames) for as long as it is stepped.
    void Step();
    void Play(int frames);
    // Frames played so far.
    int Frame() const;
    // The frames the scene file asks for ("frames"), what `kinemora play` plays without --frames.
    int SceneFrames() const;

    // The scene's named 3D entities, in the trace's order (the order they were made in), under
    // the trace's keys: an entity whose name another already had is "Name#id". Deleted entities
    // are left out.
    std::vector<std::string> Names();
    // The world matrix of the entity listed as `name`; nothing for a name that Names() does not
    // list (unknown, or deleted).
    std::optional<Matrix> WorldMatrix(const std::string& name);
    // Every world matrix, in the order of Names() at the time of the call, 16 floats each.
    std::vector<float> WorldMatrices();

    // The record of the last frame played, as the trace writes it: the same bytes, one JSON
    // object and its line break, with the objects as they are now. Empty before the first frame.
    std::string Record();

    // The host context the scene lives in, for everything else.
    CKContext& Context();

private:
    struct Impl;
    explicit Scene(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> Self;
};

// What the module declares, as `kinemora info --json` writes it; empty with the message in
// *error when the module cannot be loaded.
std::string DescribeBehaviors(std::string* error);

} // namespace kinemora

// The embedding facade: the player's host, scene loader, frame loop, view and trace writer behind
// kinemora::Scene, used in the order PlayScene uses them.
#include "kinemora/Kinemora.h"

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/TraceWriter.h"
#include "player/reference/Info.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unordered_map>
#include <unistd.h>

namespace kinemora {

namespace {

// libkinemora.so from where this library lies: beside it in a build, in kinemora/ beside it in
// an installed tree (lib/libkinemora-embed.so, lib/kinemora/libkinemora.so).
std::string ModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return "libkinemora.so";
    // The loader's name for the library may go through the rpath of whoever linked it
    // (python/../bin/): its real place is named, as the command names its own.
    char real[PATH_MAX];
    std::string library = realpath(info.dli_fname, real) ? real : info.dli_fname;
    size_t slash = library.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
    std::string beside = folder + "/libkinemora.so";
    std::string installed = folder + "/kinemora/libkinemora.so";
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
        return installed;
    return beside;
}

void SetError(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
}

int FindNamed(int count, const char* (CKBehavior::*nameOf)(int) const, const CKBehavior& behavior,
              const std::string& name)
{
    for (int i = 0; i < count; ++i) {
        const char* itsName = (behavior.*nameOf)(i);
        if (itsName && name == itsName)
            return i;
    }
    return -1;
}

} // namespace

struct Scene::Impl {
    PlayerHost Host;
    ::Scene Loaded;
    std::unique_ptr<SceneView> View;
    std::unique_ptr<FramePlayer> Player; // made when the first frame plays
    std::unique_ptr<TraceWriter> Writer;
    std::string RecordText;
    // The view's index of each key. Entities only ever join the view (a deleted one keeps its
    // place, without its entity), so the first Indexed of its entries are in the map for good.
    std::unordered_map<std::string, int> IndexByKey;
    int Indexed = 0;

    ~Impl()
    {
        // As `kinemora play` ends: playing stops, the scene is cleared, the engine ends.
        CKContext& context = Host.GetContext();
        if (Player)
            context.NotifyPause();
        Writer.reset();
        Player.reset();
        View.reset();
        context.ClearAll();
        Host.Stop();
    }

    bool Start(std::string* error)
    {
        std::string message;
        if (!Host.Start(ModulePath(), message)) {
            SetError(error, "kinemora: " + message);
            return false;
        }
        return true;
    }

    int BehaviorIndex(const CKBehavior* behavior) const
    {
        for (size_t i = 0; i < Loaded.Behaviors.size(); ++i)
            if (Loaded.Behaviors[i].Behavior == behavior)
                return static_cast<int>(i);
        return -1;
    }

    // What PlayScene does between loading and the first frame.
    void Begin()
    {
        if (Player)
            return;
        CKContext& context = Host.GetContext();
        context.NotifyLoadDone();
        context.NotifyReset();
        // No frame count ends the run: delayed activations are kept however far ahead they are due.
        Player = std::make_unique<FramePlayer>(context, Loaded, INT_MAX);
        Writer = std::make_unique<TraceWriter>(context, Loaded, *Player, *View, nullptr, &RecordText, nullptr);
    }

    // The view's entity listed as `name` and still there, or null.
    const CK3dEntity* Find(const std::string& name)
    {
        View->Refresh();
        for (; Indexed < View->GetCount(); ++Indexed)
            IndexByKey.emplace(View->Get(Indexed).Key, Indexed);
        auto found = IndexByKey.find(name);
        return found == IndexByKey.end() ? nullptr : View->Get(found->second).Entity;
    }
};

Scene::Scene(std::unique_ptr<Impl> impl) : Self(std::move(impl)) {}

Scene::~Scene() = default;

std::unique_ptr<Scene> Scene::Load(const std::string& path, std::string* error)
{
    SceneText text;
    text.Name = path;
    std::string message;
    if (!ReadSceneFile(path, text.Json, message)) {
        SetError(error, "kinemora: " + message);
        return nullptr;
    }
    return Load(text, error);
}

std::unique_ptr<Scene> Scene::Load(const SceneText& text, std::string* error)
{
    Json document;
    std::string message;
    if (!ParseSceneText(text.Json, text.Name, document, message)) {
        SetError(error, message);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (!impl->Start(error))
        return nullptr;
    if (!LoadScene(impl->Host.GetContext(), impl->Host.GetModule(), document, text.Name, impl->Loaded, message)) {
        SetError(error, message);
        return nullptr;
    }
    impl->View = std::make_unique<SceneView>(impl->Host.GetContext(), impl->Loaded.RenderContext);
    return std::unique_ptr<Scene>(new Scene(std::move(impl)));
}

std::unique_ptr<Scene> Scene::Create(std::string* error)
{
    auto impl = std::make_unique<Impl>();
    if (!impl->Start(error))
        return nullptr;
    impl->Loaded.FileName = "scene";
    impl->Host.GetContext().SetPlaying(TRUE);
    impl->View = std::make_unique<SceneView>(impl->Host.GetContext(), nullptr);
    return std::unique_ptr<Scene>(new Scene(std::move(impl)));
}

CKBehavior* Scene::AddBehavior(const std::string& declaration, const std::string& name, CKBeObject* owner)
{
    if (Self->Player)
        return nullptr;
    CKObjectDeclaration* found = Self->Host.GetModule().FindDeclaration(declaration.c_str());
    if (!found)
        return nullptr;
    CKBehavior* behavior = Context().CreateBehavior(found, name.c_str());
    if (!behavior)
        return nullptr;
    behavior->SetOwner(owner);
    Self->Loaded.Behaviors.push_back({name, behavior, behavior->GetID()});
    return behavior;
}

bool Scene::Link(CKBehavior* from, const std::string& output, CKBehavior* to, const std::string& input, int delay)
{
    int fromIndex = Self->BehaviorIndex(from), toIndex = Self->BehaviorIndex(to);
    if (Self->Player || fromIndex < 0 || toIndex < 0 || delay < 0)
        return false;
    SceneLink link;
    link.FromBehavior = fromIndex;
    link.FromOutput = FindNamed(from->GetOutputCount(), &CKBehavior::GetOutputName, *from, output);
    link.ToBehavior = toIndex;
    link.ToInput = FindNamed(to->GetInputCount(), &CKBehavior::GetInputName, *to, input);
    link.Delay = delay;
    if (link.FromOutput < 0 || link.ToInput < 0)
        return false;
    Self->Loaded.Links.push_back(link);
    return true;
}

bool Scene::Start(CKBehavior* behavior, const std::string& input)
{
    int index = Self->BehaviorIndex(behavior);
    int at = index < 0 ? -1 : FindNamed(behavior->GetInputCount(), &CKBehavior::GetInputName, *behavior, input);
    if (Self->Player || at < 0)
        return false;
    Self->Loaded.Start.push_back({index, at});
    return true;
}

bool Scene::EveryFrame(CKBehavior* behavior, const std::string& input)
{
    int index = Self->BehaviorIndex(behavior);
    int at = index < 0 ? -1 : FindNamed(behavior->GetInputCount(), &CKBehavior::GetInputName, *behavior, input);
    if (Self->Player || at < 0)
        return false;
    Self->Loaded.EveryFrame.push_back({index, at});
    return true;
}

void Scene::Step()
{
    Self->Begin();
    // Console lines belong to the frame that wrote them (those of loading, to the first).
    if (Self->Player->GetFramesPlayed() > 0)
        Context().ClearConsoleLines();
    Self->Player->PlayFrame();
}

void Scene::Play(int frames)
{
    for (int i = 0; i < frames; ++i)
        Step();
}

int Scene::Frame() const { return Self->Player ? Self->Player->GetFramesPlayed() : 0; }

int Scene::SceneFrames() const { return Self->Loaded.Frames; }

std::vector<std::string> Scene::Names()
{
    Self->View->Refresh();
    std::vector<std::string> names;
    for (const ViewEntity& entity : Self->View->GetEntities())
        if (entity.Entity)
            names.push_back(entity.Key);
    return names;
}

std::optional<Matrix> Scene::WorldMatrix(const std::string& name)
{
    const CK3dEntity* entity = Self->Find(name);
    if (!entity)
        return std::nullopt;
    Matrix matrix;
    std::memcpy(matrix.data(), &entity->GetWorldMatrix(), sizeof matrix);
    return matrix;
}

std::vector<float> Scene::WorldMatrices()
{
    Self->View->Refresh();
    std::vector<float> matrices;
    matrices.reserve(static_cast<size_t>(Self->View->GetCount()) * 16);
    for (const ViewEntity& entity : Self->View->GetEntities()) {
        if (!entity.Entity)
            continue;
        const float* m = &entity.Entity->GetWorldMatrix().m[0][0];
        matrices.insert(matrices.end(), m, m + 16);
    }
    return matrices;
}

std::string Scene::Record()
{
    if (!Self->Writer || Self->Player->GetFramesPlayed() == 0)
        return std::string();
    Self->RecordText.clear();
    Self->Writer->WriteFrame();
    return Self->RecordText;
}

CKContext& Scene::Context() { return Self->Host.GetContext(); }

std::string DescribeBehaviors(std::string* error)
{
    CKContext context;
    LoadedModule module;
    std::string message;
    if (!module.Load(ModulePath(), message)) {
        SetError(error, "kinemora: " + message);
        return std::string();
    }
    return DescribeModuleJson(module, context);
}

} // namespace kinemora

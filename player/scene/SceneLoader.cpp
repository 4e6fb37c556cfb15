// Scene loading: the scene's own fields and its render context, and the entry point that
// loads the objects and behaviours (SceneObjectLoader.cpp, SceneBehaviorLoader.cpp) in order.
#include "player/json/Text.h"
#include "player/scene/SceneLoader.h"

#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKRenderContext.h"
#include "player/scene/Limits.h"
#include "player/scene/SceneLoaderInternal.h"

#include <climits>
#include <new>

namespace {

constexpr int SCENE_FORMAT_VERSION = 1;

} // namespace

// The array check runs first, because the size of any other value says nothing about a number of
// items. A list of exactly `limit` items still passes. LoadObjects relies on this running before
// it sizes its entries by the list.
void SceneLoader::CheckListSize(const SceneReader& reader, const Json& list, const std::string& path, size_t limit,
                                const char* items)
{
    reader.ExpectArray(list, path);
    if (list.size() > limit)
        reader.Fail(path, std::to_string(list.size()) + " " + items + " are too many (at most " +
                              std::to_string(limit) + ")");
}

// The comma is added only once the text holds something, so the names Door and Wall give "Door",
// "Wall" with no comma at either end. An empty list gives the bare word none, without quotes,
// which keeps the error messages readable.
std::string SceneLoader::QuoteList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + ("\"" + name + "\"");
    return text.empty() ? "none" : text;
}

// --- The scene's own fields --------------------------------------------------------------------

void SceneLoader::Load(const Json& root)
{
    Reader.CheckFields(root, "",
                       {"kinemora_scene", "description", "frames", "frame_ms", "frame_times_ms", "playing", "objects",
                        "behaviors", "links", "portals", "render"},
                       "a scene");
    LoadSettings(root);
    // The context learns whether the scene plays before LoadObjects creates the first object, so
    // LoadSettings has to run ahead of this line.
    Context.SetPlaying(Out.Playing ? TRUE : FALSE);

    // A missing list is loaded as an empty one. Both sides of each choice below are existing const
    // values, so the loaders get a reference into the document, not a copy. LoadObjects keeps
    // pointers to the items, and the document must therefore outlive the load.
    static const Json EMPTY_LIST = Json::array();
    LoadObjects(root.contains("objects") ? root["objects"] : EMPTY_LIST);
    // Portals name places and an entity that LoadObjects has registered, so they cannot come
    // before it. LoadRender looks its camera up in the same table.
    LoadPortals(root.contains("portals") ? root["portals"] : EMPTY_LIST);
    LoadBehaviors(root.contains("behaviors") ? root["behaviors"] : EMPTY_LIST);
    LoadLinks(root.contains("links") ? root["links"] : EMPTY_LIST);
    if (root.contains("render"))
        LoadRender(root["render"]);
    // The object tables grew by doubling as the scene was made; what the scene holds from now
    // on is what it uses.
    Context.CompactTables();
    Out.Warnings = Reader.GetWarnings();
}

void SceneLoader::LoadSettings(const Json& root)
{
    if (!root.contains("kinemora_scene"))
        Reader.Fail("kinemora_scene", "missing: a scene starts with \"kinemora_scene\": " +
                                          std::to_string(SCENE_FORMAT_VERSION));
    // The whole range is accepted here so that an integer such as 2 or -5 reaches the comparison
    // below and gets the message about the version the player reads, not a general one about
    // ranges.
    long long version = Reader.ReadInteger(root["kinemora_scene"], "kinemora_scene", LLONG_MIN, LLONG_MAX);
    if (version != SCENE_FORMAT_VERSION)
        Reader.Fail("kinemora_scene", "version " + std::to_string(version) +
                                          " is not known to this player (it reads version " +
                                          std::to_string(SCENE_FORMAT_VERSION) + ")");
    if (root.contains("description")) {
        Out.Description = Reader.ReadString(root["description"], "description");
        if (Out.Description.size() > MAX_DESCRIPTION_BYTES)
            Reader.Fail("description", std::to_string(Out.Description.size()) + " bytes are too many (at most " +
                                           std::to_string(MAX_DESCRIPTION_BYTES) + ")");
    }
    if (root.contains("frames"))
        Out.Frames = static_cast<int>(Reader.ReadInteger(root["frames"], "frames", 0, MAX_FRAMES));
    // Both fields fill the same list of frame times, so with the two present one would silently
    // replace the other.
    if (root.contains("frame_ms") && root.contains("frame_times_ms"))
        Reader.Fail("frame_times_ms", "give either frame_ms or frame_times_ms, not both");
    if (root.contains("frame_ms")) {
        float ms = Reader.ReadFloat(root["frame_ms"], "frame_ms");
        if (ms < 0.0f)
            Reader.Fail("frame_ms", root["frame_ms"].dump() + " is out of range (0 or more)");
        // A single time is stored as a list of one: a frame_ms of 20 gives {20}, the same form
        // that frame_times_ms produces.
        Out.FrameTimes = {ms};
    }
    if (root.contains("frame_times_ms")) {
        const Json& list = root["frame_times_ms"];
        CheckListSize(Reader, list, "frame_times_ms", MAX_FRAME_TIMES, "times");
        if (list.empty())
            Reader.Fail("frame_times_ms", "expected at least one time");
        // Whatever the list held before is dropped, so the scene's times start at index 0. Zero is
        // an allowed time; only negative ones are refused.
        Out.FrameTimes.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            float ms = Reader.ReadFloat(list[i], PathIndex("frame_times_ms", i));
            if (ms < 0.0f)
                Reader.Fail(PathIndex("frame_times_ms", i), list[i].dump() + " is out of range (0 or more)");
            Out.FrameTimes.push_back(ms);
        }
    }
    if (root.contains("playing"))
        Out.Playing = Reader.ReadBool(root["playing"], "playing");
}

// The first holder of a name keeps it, since emplace leaves an existing entry alone. If objects[0]
// and objects[3] are both named Door, the error points at the name of objects[3] and says it is
// already the name of objects[0].
void SceneLoader::ClaimName(const std::string& name, const std::string& path)
{
    auto [it, added] = NamePaths.emplace(name, path);
    if (!added)
        Reader.Fail(PathField(path, "name"), "\"" + name + "\" is already the name of " + it->second);
}

// --- Render ---------------------------------------------------------------------------------------

void SceneLoader::LoadRender(const Json& render)
{
    Reader.ExpectObject(render, "render");
    Reader.CheckFields(render, "render", {"camera", "width", "height"}, "a render context");
    // These sizes hold when the scene gives none. Each side can be left out on its own, so a width
    // of 800 alone gives 800 x 480.
    int width = 640, height = 480;
    if (render.contains("width"))
        width = static_cast<int>(Reader.ReadInteger(render["width"], "render.width", 1, MAX_PICTURE_SIDE));
    if (render.contains("height"))
        height = static_cast<int>(Reader.ReadInteger(render["height"], "render.height", 1, MAX_PICTURE_SIDE));
    // The product is taken in 64 bits, as two sides that each fit an int may not fit one when
    // multiplied: 65536 x 65536 is 4294967296.
    if (static_cast<long long>(width) * height > MAX_PICTURE_PIXELS)
        Reader.Fail("render", std::to_string(width) + " x " + std::to_string(height) + " pixels are too many (at most " +
                                  std::to_string(MAX_PICTURE_PIXELS) + ")");
    // It stays null when the scene names no camera, and is attached as it is.
    CKCamera* camera = nullptr;
    if (render.contains("camera")) {
        std::string name = Reader.ReadName(render["camera"], "render.camera");
        auto it = Objects.find(name);
        if (it == Objects.end())
            Reader.Fail("render.camera", "no object named \"" + name + "\"" + DidYouMeanKey(name, Objects));
        if (!CKIsChildClassOf(it->second, CKCID_CAMERA))
            Reader.Fail("render.camera", "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) +
                                             ", not a Camera");
        camera = static_cast<CKCamera*>(it->second);
    }
    auto* renderContext = static_cast<CKRenderContext*>(Context.CreateObject(CKCID_RENDERCONTEXT));
    renderContext->Resize(width, height);
    renderContext->AttachViewCamera(camera);
    Context.SetPlayerRenderContext(renderContext);
    Out.RenderContext = renderContext;
}

bool LoadScene(CKContext& context, const LoadedModule& module, const Json& document, const std::string& fileName,
               Scene& scene, std::string& error, const SceneLoadOptions& options)
{
    // The loader writes straight into `scene`, beginning with its file name, so after a failed
    // load the scene may be partly filled.
    SceneLoader loader(context, module, fileName, scene);
    loader.SetWarningsAreErrors(options.WarningsAreErrors);
    try {
        loader.Load(document);
    } catch (const SceneError& e) {
        error = e.Message;
        return false;
    } catch (const std::bad_alloc&) {
        // Every size is bounded, but together they may still ask for more than the machine has.
        error = fileName + ": not enough memory to load it";
        return false;
    }
    return true;
}

// Trace records.
#include "host/CKFlatEntity.h"
#include "player/outputs/TraceWriter.h"

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/CKPlace.h"
#include "player/app/FramePlayer.h"
#include "player/json/JsonText.h"
#include "player/scene/ParameterValues.h"
#include "player/scene/Scene.h"
#include "player/view/SceneView.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

// Builds each frame's record as text in Line and hands it over in one piece. WriteFrame clears the
// buffer, lets the section writers append in a fixed order between the braces it writes itself,
// then sends the line to the file or to memory. The small helpers append without checking
// structure, so each section must place its own commas and close what it opens. The first failed
// file write is remembered in Good and Error, which the owner asks about at the end.
TraceWriter::TraceWriter(CKContext& context, const Scene& scene, const FramePlayer& player, SceneView& view,
                         FILE* file, std::string* memory, const std::vector<CK_ID>* objects)
    : Context(context), TheScene(scene), Player(player), View(view), File(file), Memory(memory), Objects(objects)
{
    Line.reserve(64 * 1024);
}

void TraceWriter::Raw(const char* text) { Line += text; }

// Writes the quoted name and the colon only; the caller has already placed any comma and must
// write a value next.
void TraceWriter::Key(const char* key)
{
    AppendJsonString(Line, key);
    Line.push_back(':');
}

void TraceWriter::String(const char* text) { AppendJsonString(Line, text); }

// Scene time: nine significant digits (a microsecond after more than an hour).
void TraceWriter::Number(double value)
{
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value)) {
        Raw("null");
        return;
    }
    char buffer[32];
    // to_chars ignores the locale, so the decimal point stays a point, and it adds no terminating
    // zero, so the returned end gives the length: 16.66666666667 becomes the ten characters
    // 16.6666667. On an error nothing is appended.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    Line.append(buffer, error == std::errc() ? end : buffer);
}

void TraceWriter::Float(float value) { AppendJsonFloat(Line, value); }

void TraceWriter::Integer(long long value) { AppendJsonInteger(Line, value); }

void TraceWriter::Floats(const float* values, int count) { AppendJsonFloats(Line, values, count); }

void TraceWriter::Vector(const MkVector& v)
{
    float values[3] = {v.x, v.y, v.z};
    Floats(values, 3);
}

void TraceWriter::ObjectName(CK_ID id)
{
    CKObject* object = Context.GetObject(id);
    if (object)
        String(object->GetName());
    else
        Raw("null");
}

void TraceWriter::WriteFrame()
{
    Line.clear();
    Raw("{\"frame\":");
    // The player's count already includes the frame just played, so the first record gets 1 - 1 =
    // 0.
    Integer(Player.GetFramesPlayed() - 1);
    Raw(",\"time_ms\":");
    Number(Player.GetTimeMs());
    Raw(",\"behaviors\":{");
    WriteBehaviors();
    Raw("},\"objects\":{");
    WriteObjects();
    Raw("},\"places\":{");
    WritePlaces();
    Raw("},\"console\":[");
    WriteConsole();
    Raw("]");
    // The scene's warnings, once, in the first frame's record.
    if (Player.GetFramesPlayed() == 1 && !TheScene.Warnings.empty()) {
        Raw(",\"warnings\":[");
        for (size_t i = 0; i < TheScene.Warnings.size(); ++i) {
            if (i)
                Char(',');
            String(TheScene.Warnings[i].c_str());
        }
        Raw("]");
    }
    Raw("}\n");
    if (File) {
        // After one failure no later record is written, so nothing follows a record that may be
        // cut short. errno is read at once, before another call can change it.
        if (Good && std::fwrite(Line.data(), 1, Line.size(), File) != Line.size()) {
            Good = false;
            Error = errno;
        }
    } else if (Memory) {
        Memory->append(Line);
    }
}

std::string TraceWriter::GetErrorText() const
{
    // An Error of 0 means the write failed without the system giving a reason, hence the general
    // wording.
    return Good ? std::string() : Error ? std::strerror(Error) : "write error";
}

void TraceWriter::WriteBehaviors()
{
    bool first = true;
    for (size_t i = 0; i < TheScene.Behaviors.size(); ++i) {
        const BehaviorFrame& frame = Player.GetBehaviorFrame(static_cast<int>(i));
        // Behaviours that did not run in this frame are left out. That is why the comma depends on
        // `first` and not on the index: if only 0 and 2 ran, one comma is needed, before 2.
        if (frame.Runs == 0)
            continue;
        const SceneBehavior& slot = TheScene.Behaviors[i];
        CKBehavior* beh = slot.Behavior;
        if (!first)
            Char(',');
        first = false;
        Key(slot.Name.c_str());
        Raw("{\"result\":");
        Integer(frame.Result);
        // A record without "runs" means the behaviour ran once.
        if (frame.Runs > 1) {
            Raw(",\"runs\":");
            Integer(frame.Runs);
        }
        Raw(",\"fired\":[");
        bool firstOutput = true;
        // Names come out in the order of the behaviour's outputs, which says nothing about the
        // order they fired in.
        for (int o = 0; o < Player.GetOutputCount(static_cast<int>(i)); ++o) {
            if (!Player.HasFired(static_cast<int>(i), o))
                continue;
            if (!firstOutput)
                Char(',');
            firstOutput = false;
            String(beh->GetOutputName(o));
        }
        Raw("],\"outputs\":{");
        bool firstParameter = true;
        for (int p = 0; p < beh->GetOutputParameterCount(); ++p) {
            CKParameterOut* output = beh->GetOutputParameter(p);
            // An output never written is left out, except values that behaviours fill in place
            // (object arrays), which are always reported from what they hold.
            if (!output->WasWritten() && !GetSceneParameterType(output->GetTypeDesc()).TracedUnwritten)
                continue;
            if (!firstParameter)
                Char(',');
            firstParameter = false;
            Key(output->GetName());
            AppendParameterJson(Line, Context, *output);
        }
        Raw("}}");
    }
}

void TraceWriter::WriteObjects()
{
    // Nobody refreshes the view on the writer's behalf after a frame, so it is done here before
    // any entity is read.
    View.Refresh();
    bool first = true;
    if (Objects) {
        for (CK_ID id : *Objects) {
            // The index is looked up again for each record from the id, and tested before it is
            // used, since it is negative for an id the view does not have.
            int index = View.IndexOf(id);
            if (index < 0 || !View.Get(index).Entity)
                continue; // deleted while playing
            if (!first)
                Char(',');
            first = false;
            WriteObject(View.Get(index));
        }
        return;
    }
    for (const ViewEntity& object : View.GetEntities()) {
        if (!object.Entity)
            continue; // deleted while playing
        if (!first)
            Char(',');
        first = false;
        WriteObject(object);
    }
}

void TraceWriter::WriteObject(const ViewEntity& object)
{
    const CK3dEntity* entity = object.Entity;
    Key(object.Key.c_str());
    MkVector position, dir, up, right;
    entity->GetPosition(&position);
    // The axes are unit length and the scale is written separately, so a reader needs both to
    // rebuild the placement.
    SceneView::GetUnitAxes(*entity, right, up, dir);
    MkVector scale = SceneView::GetOwnScale(*entity);
    Raw("{\"position\":");
    Vector(position);
    Raw(",\"right\":");
    Vector(right);
    Raw(",\"up\":");
    Vector(up);
    Raw(",\"dir\":");
    Vector(dir);
    Raw(",\"scale\":");
    Vector(scale);
    Raw(",\"visible\":");
    Raw(entity->IsDrawn() ? "true" : "false");
    Raw(",\"parent\":");
    // The parent appears under its own name, while the object itself is listed under the view's
    // key.
    if (CK3dEntity* parent = entity->GetParent())
        String(parent->GetName());
    else
        Raw("null");
    // The class check is what makes the cast below valid; other entities have no "size" in their
    // record.
    if (CKIsChildClassOf(entity, CKCID_FLATENTITY)) {
        MkVector2 size = static_cast<const CKFlatEntity*>(entity)->GetSize();
        float wh[2] = {size.x, size.y};
        Raw(",\"size\":");
        Floats(wh, 2);
    }
    Char('}');
}

void TraceWriter::WritePlaces()
{
    bool first = true;
    for (CK_ID id : Context.GetObjectsListByClassID(CKCID_PLACE)) {
        auto* place = static_cast<CKPlace*>(Context.GetObject(id));
        // The null test must come first, as the others read through the pointer. Places with no
        // name or no portals are left out.
        if (!place || place->GetName()[0] == '\0' || place->GetPortalCount() == 0)
            continue;
        if (!first)
            Char(',');
        first = false;
        Key(place->GetName());
        Raw("{\"visible\":");
        Raw(place->IsDrawn() ? "true" : "false");
        const MkRect& clip = place->GetClipRect();
        // The four numbers are left, top, right, bottom, so the last two are edges and not a width
        // and height.
        float values[4] = {clip.left, clip.top, clip.right, clip.bottom};
        Raw(",\"clip\":");
        Floats(values, 4);
        Char('}');
    }
}

void TraceWriter::WriteConsole()
{
    const std::vector<std::string>& lines = Context.GetConsoleLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // No line is skipped here, so the index alone can decide the comma; with no lines the
        // array stays empty.
        if (i)
            Char(',');
        String(lines[i].c_str());
    }
}

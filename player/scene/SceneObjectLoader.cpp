// Scene loading, objects: entities, cameras, curves and their points, characters, places,
// meshes, groups and animations, checked, created, placed and linked to their parents; then
// their attributes and the portals between places.
#include "host/CK3dEntity.h"
#include "host/CKAttributeManager.h"
#include "host/CKCamera.h"
#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"
#include "host/CKCompositeAnimation.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKEntityAnimation.h"
#include "host/CKFlatEntity.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/CKPlace.h"
#include "host/CKScene.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "player/json/Text.h"
#include "player/scene/Limits.h"
#include "player/scene/SceneClasses.h"
#include "player/scene/SceneLoaderInternal.h"
#include "player/scene/SceneMeshes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <cmath>

// --- Objects ----------------------------------------------------------------------------------------

void SceneLoader::LoadObjects(const Json& list)
{
    // The steps below depend on their order: objects are created, imports expanded, parents
    // resolved, entities placed and checked, parents linked, class fields read and attributes set
    // last. Moving a step forward can make it look for something that does not exist yet.
    CheckListSize(Reader, list, "objects", MAX_OBJECTS, "objects");
    // The entries get their full number at once. CreateObject is handed a reference into this
    // vector, so the vector must not grow while that call runs.
    Entries.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        ObjectEntry& entry = Entries[i];
        entry.Fields = &list[i];
        entry.Path = PathIndex("objects", i);
        CreateObject(entry);
    }
    // An import adds an entry for each node of its file, under the importing object.
    for (size_t i = 0, given = Entries.size(); i < given; ++i)
        if (Entries[i].Fields->contains("import"))
            ImportNodeTree(i);
    // Parents and members may name objects further down the list, so they come once all exist.
    // Entities are placed while they are still roots, then linked to their parents from the
    // deepest up, so that no step walks a chain of ancestors: a deep chain loads in linear time.
    ResolveCharacters();
    // This must follow ResolveCharacters, which fills in the parent of a character part that names
    // none.
    ResolveParents();
    // Groups and animations are entries as well but have no placement, hence the class test.
    for (const ObjectEntry& entry : Entries)
        if (CKIsChildClassOf(entry.Object, CKCID_3DENTITY))
            PlaceObject(entry);
    CheckWorldPlacements();
    LinkParents();
    // By now each entity is placed and linked, which LoadCurve needs for the curve's world matrix
    // and AddPart needs for a part's rest placement. Animations and groups can also name objects
    // from anywhere in the list.
    for (const ObjectEntry& entry : Entries)
        LoadClassFields(entry);
    // Attribute values may name any object's mesh, so they come once all meshes exist. Every
    // object belongs to the level and takes part in its scene.
    CKLevel* level = Context.GetCurrentLevel();
    CKScene* scene = Context.GetCurrentScene();
    for (const ObjectEntry& entry : Entries) {
        LoadAttributes(entry);
        level->AddObject(entry.Object);
        scene->AddObjectToScene(static_cast<CKSceneObject*>(entry.Object), TRUE);
    }
}

// Creates one object from its fields and registers it under its name. Only what stands in the
// entry itself is checked; the names of a parent or a character are just noted, since the objects
// they refer to may come later in the list. ImportNodeTree uses this method too, with fields it
// builds itself.
void SceneLoader::CreateObject(ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    Reader.ExpectObject(fields, entry.Path);
    if (!fields.contains("name"))
        Reader.Fail(entry.Path, "missing \"name\"");
    entry.Name = Reader.ReadName(fields["name"], PathField(entry.Path, "name"));
    // The name is claimed before the object is created, so a duplicate is reported without a
    // second object of that name being made, and the entry in Objects further down cannot replace
    // another object.
    ClaimName(entry.Name, entry.Path);

    std::string className = "3dEntity";
    if (fields.contains("class"))
        className = Reader.ReadString(fields["class"], PathField(entry.Path, "class"));
    const SceneClass* sceneClass = FindSceneClass(className);
    if (!sceneClass) {
        std::vector<std::string> names;
        // Only the classes marked Named are offered in the message.
        for (const SceneClass& c : SCENE_CLASSES)
            if (c.Named)
                names.push_back(CKClassIDToString(c.Id));
        Reader.Fail(PathField(entry.Path, "class"), "unknown class \"" + className + "\" (classes: " +
                                                        QuoteList(names) + ")");
    }
    entry.Class = sceneClass->Id;

    // This picks the article for the error message: "an EntityAnimation" but "a Camera". Only
    // capitals are looked for, and a name that starts with a digit, such as 3dEntity, takes "a".
    bool vowel = std::string("AEIOU").find(className[0]) != std::string::npos;
    // The fields are checked against the class the scene gave, before a global animation may turn
    // into a composite one below. The list of allowed fields is thus that of the class as written.
    Reader.CheckFields(fields, entry.Path, SceneClassFields(*sceneClass), (vowel ? "an " : "a ") + className);
    if (entry.Class == CKCID_CHARACTERPART) {
        if (!fields.contains("character"))
            Reader.Fail(entry.Path, "missing \"character\": the Character it is a part of");
        entry.CharacterName = Reader.ReadName(fields["character"], PathField(entry.Path, "character"));
    }
    // Made of entity animations, a global animation is a composite animation.
    if (entry.Class == CKCID_GLOBALANIMATION && fields.contains("animations"))
        entry.Class = CKCID_COMPOSITEANIMATION;
    if (fields.contains("parent"))
        entry.ParentName = Reader.ReadName(fields["parent"], PathField(entry.Path, "parent"));

    // The class in the entry is used, not the one in the scene, so that a global animation with
    // "animations" is made as a composite. LoadClassFields later switches on the same value.
    entry.Object = Context.CreateObject(entry.Class, entry.Name.c_str());
    if (!entry.Object)
        Reader.Fail(PathField(entry.Path, "class"), "the host could not create a " + className);
    Objects[entry.Name] = entry.Object;
    // The points are made at once so that their names are taken and registered while the list is
    // still being read. Their positions have to wait for LoadCurve.
    if (entry.Class == CKCID_CURVE)
        CreateCurvePoints(entry);
}

// The entries of an imported file's nodes: "<object>/<node>", each a 3dObject with its own
// triangles, a Camera, or a 3dEntity, parented as in the file and placed by the file's matrix.
void SceneLoader::ImportNodeTree(size_t index)
{
    // The name and the path are copied because the loop below appends to Entries, which may move
    // the entries and leave a reference into one of them dangling. For the same reason the method
    // takes an index and not an entry.
    const std::string root = Entries[index].Name;
    const std::string path = PathField(Entries[index].Path, "import");
    std::filesystem::path file = Reader.ReadName((*Entries[index].Fields)["import"], path);
    // Relative to the folder of the scene file, as a scene and its models travel together.
    if (file.is_relative())
        file = std::filesystem::path(Reader.GetFileName()).parent_path() / file;
    // The nodes live in a deque of the loader, since entries keep pointers to them in Imported.
    // Adding another file's nodes at the end of a deque does not move the earlier ones, and this
    // vector is not changed once it has been read.
    std::vector<ImportedNode>& nodes = ImportedTrees.emplace_back();
    std::string error;
    if (!ReadNodeTree(file.lexically_normal().string(), nodes, error))
        Reader.Fail(path, error);
    // The sum is checked before any node becomes an object. Entries already counts the listed
    // objects, the importing one included, and the nodes of earlier imports, so the limit covers
    // them all together.
    if (Entries.size() + nodes.size() > MAX_OBJECTS)
        Reader.Fail(path, "its " + std::to_string(nodes.size()) + " nodes take the scene past the limit of " +
                              std::to_string(MAX_OBJECTS) + " objects");
    for (const ImportedNode& node : nodes) {
        // The node is described as if the scene had listed it, so CreateObject and LoadClassFields
        // handle it like any other object. The fields are kept in a deque because the entry points
        // at them until loading ends.
        Json& fields = ImportedFields.emplace_back(Json::object());
        fields["name"] = root + "/" + node.Name;
        fields["class"] = node.IsCamera ? "Camera" : node.Faces.empty() ? "3dEntity" : "3dObject";
        // A node without a parent in the file hangs from the importing object. For an import by
        // Car, a root node Body becomes Car/Body with parent Car, and its child Wheel becomes
        // Car/Wheel with parent Car/Body. Parents are resolved by name later, so the order of the
        // nodes does not matter.
        fields["parent"] = node.Parent < 0 ? root : root + "/" + nodes[static_cast<size_t>(node.Parent)].Name;
        if (node.IsCamera) {
            fields["fov"] = node.Fov;
            fields["near"] = node.Near;
            fields["far"] = node.Far;
            // The host's aspect is a ratio of whole numbers: thousandths of the file's.
            fields["aspect"] = {std::max(1L, std::lround(node.Aspect * 1000.0f)), 1000};
        }
        ObjectEntry entry;
        entry.Fields = &fields;
        // Errors about this object show the import field followed by the node's place in the file,
        // as the node has no JSON path of its own.
        entry.Path = path + ": " + node.FilePath;
        entry.Imported = &node;
        // The entry is moved into the vector first and created there, so that the object pointer
        // lands in the stored entry and not in the local one.
        Entries.push_back(std::move(entry));
        CreateObject(Entries.back());
        // The geometry comes straight from the node. The fields hold no "mesh", so LoadClassFields
        // does not replace this mesh, nor does it add it to the totals it keeps.
        if (!node.Faces.empty()) {
            auto* mesh = Context.CreateObjectOfClass<CKMesh>((fields["name"].get<std::string>() + ".mesh").c_str());
            int vertexCount = static_cast<int>(node.Positions.size());
            mesh->SetVertexCount(vertexCount);
            for (int v = 0; v < vertexCount; ++v)
                mesh->SetVertexPosition(v, node.Positions[static_cast<size_t>(v)]);
            int faceCount = static_cast<int>(node.Faces.size() / 3);
            mesh->SetFaceCount(faceCount);
            for (int f = 0; f < faceCount; ++f)
                mesh->SetFaceVertexIndex(f, node.Faces[static_cast<size_t>(f) * 3], node.Faces[static_cast<size_t>(f) * 3 + 1],
                                         node.Faces[static_cast<size_t>(f) * 3 + 2]);
            static_cast<CK3dEntity*>(Entries.back().Object)->SetMesh(mesh);
        }
    }
}

// A curve's points are objects of their own, named "<curve>.<i>" unless they say otherwise, so
// that behaviours can name them; they are made with the curve and shaped once it is placed.
void SceneLoader::CreateCurvePoints(ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    if (!fields.contains("points"))
        return;
    const Json& points = fields["points"];
    std::string pointsPath = PathField(entry.Path, "points");
    Reader.ExpectArray(points, pointsPath);
    if (points.size() > MAX_CURVE_POINTS)
        Reader.Fail(pointsPath, std::to_string(points.size()) + " points are too many (at most " +
                                    std::to_string(MAX_CURVE_POINTS) + ")");
    for (size_t i = 0; i < points.size(); ++i) {
        std::string path = PathIndex(pointsPath, i);
        Reader.ExpectObject(points[i], path);
        Reader.CheckFields(points[i], path, {"name", "position", "tension", "continuity", "bias", "linear"},
                           "a curve point");
        // The third point of a curve named Path is Path.2 by default. ClaimName then refuses it if
        // the scene already uses that name for something else, so a generated name cannot hide
        // another object.
        std::string name = entry.Name + "." + std::to_string(i);
        if (points[i].contains("name"))
            name = Reader.ReadName(points[i]["name"], PathField(path, "name"));
        ClaimName(name, path);
        CKObject* point = Context.CreateObject(CKCID_CURVEPOINT, name.c_str());
        if (!point)
            Reader.Fail(path, "the host could not create a curve point");
        // Points are registered by name but get no entry in Entries. Groups can therefore list
        // them, while the loops over the entries, for placing, linking and attributes, do not meet
        // them.
        Objects[name] = point;
        entry.CurvePoints.push_back(static_cast<CKCurvePoint*>(point));
    }
}

// Runs once the curve is placed and linked to its parent. The points were made by
// CreateCurvePoints in the order of the JSON list, so the same index fits both lists; they are
// added to the curve in that order.
void SceneLoader::LoadCurve(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* curve = static_cast<CKCurve*>(entry.Object);
    // Only an explicit false closes the curve. A true, like a missing field, leaves it as the host
    // created it.
    if (fields.contains("open") && !Reader.ReadBool(fields["open"], PathField(entry.Path, "open")))
        curve->Close();
    if (fields.contains("steps"))
        curve->SetNumberOfSteps(static_cast<int>(
            Reader.ReadInteger(fields["steps"], PathField(entry.Path, "steps"), 1, MAX_CURVE_STEPS)));
    if (fields.contains("fitting"))
        curve->SetFittingCoef(Reader.ReadFloat(fields["fitting"], PathField(entry.Path, "fitting")));
    for (size_t i = 0; i < entry.CurvePoints.size(); ++i) {
        // This lookup is reached only when CurvePoints holds something, which means that the field
        // "points" exists.
        const Json& point = fields["points"][i];
        std::string path = PathIndex(PathField(entry.Path, "points"), i);
        CKCurvePoint* p = entry.CurvePoints[i];
        // The point is added to the curve before its position is written, because the position is
        // meant in the curve's frame.
        if (curve->AddControlPoint(p) != CK_OK)
            Reader.Fail(path, "the host refused the point");
        // Positions are in the curve's frame, as every child's are in its parent's: written
        // into the point's local matrix, as a child's placement is, and never through the
        // inverse of the curve's frame, which a flat or a hugely scaled curve does not have.
        if (point.contains("position"))
            PlaceCurvePoint(entry, p, Reader.ReadVector(point["position"], PathField(path, "position")),
                            PathField(path, "position"));
        if (point.contains("tension"))
            p->SetTension(Reader.ReadFloat(point["tension"], PathField(path, "tension")));
        if (point.contains("continuity"))
            p->SetContinuity(Reader.ReadFloat(point["continuity"], PathField(path, "continuity")));
        if (point.contains("bias"))
            p->SetBias(Reader.ReadFloat(point["bias"], PathField(path, "bias")));
        if (point.contains("linear"))
            p->SetLinear(Reader.ReadBool(point["linear"], PathField(path, "linear")) ? TRUE : FALSE);
    }
}

// Two ranges are checked before anything is written: the point's own matrix, and that matrix under
// the curve's world placement. A point at x = 1e10 passes the first test, but on a curve scaled by
// 1e10 it lands at 1e20 and fails the second.
void SceneLoader::PlaceCurvePoint(const ObjectEntry& curve, CKCurvePoint* point, const MkVector& position,
                                  const std::string& path)
{
    MkMatrix local = point->GetLocalMatrix(), world;
    local.SetRow(3, position);
    if (!CK3dEntity::IsInUsableRange(local))
        Reader.Fail(path, "beyond the engine's range (each axis and the position must add up to less than 1e19 in "
                          "size)");
    Mk3DMultiplyMatrix(world, static_cast<CK3dEntity*>(curve.Object)->GetWorldMatrix(), local);
    if (!CK3dEntity::IsInUsableRange(world))
        Reader.Fail(path, "on \"" + curve.Name + "\" it would be placed beyond the engine's range (each axis and "
                          "the position must add up to less than 1e19 in size)");
    // Only row 3, the position, differs from the matrix the point had, so its axes stay as they
    // were.
    point->SetLocalMatrix(local, FALSE);
}

// The lookup is made for its checks alone and its result is dropped: the name must exist and
// belong to a Character. LoadClassFields relies on this when it casts the object of that name
// without testing it again.
void SceneLoader::ResolveCharacters()
{
    for (ObjectEntry& entry : Entries) {
        if (entry.Class != CKCID_CHARACTERPART)
            continue;
        FindObjectOfClass(entry.CharacterName, PathField(entry.Path, "character"), CKCID_CHARACTER, "a Character");
        // A part hangs from its character unless the scene hangs it elsewhere (from another part).
        if (entry.ParentName.empty())
            entry.ParentName = entry.CharacterName;
    }
}

// Checks every parent and finds each entry's depth in one pass over the entries: a walk up from
// each entry stops at the first entry already done, and meeting an entry of the walk itself
// closes a cycle. Nothing is linked yet (LinkParents).
void SceneLoader::ResolveParents()
{
    // The table is built from the entries and not from Objects because an index is needed, not an
    // object. Curve points have no entry, so naming one as a parent is reported as an unknown
    // object.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < Entries.size(); ++i)
        byName[Entries[i].Name] = i;
    for (ObjectEntry& entry : Entries) {
        if (entry.ParentName.empty())
            continue;
        std::string path = PathField(entry.Path, "parent");
        auto it = byName.find(entry.ParentName);
        if (it == byName.end())
            Reader.Fail(path, "no object named \"" + entry.ParentName + "\"" +
                                  DidYouMeanKey(entry.ParentName, byName));
        const ObjectEntry& parent = Entries[it->second];
        if (!CKIsChildClassOf(parent.Object, CKCID_3DENTITY))
            Reader.Fail(path, "\"" + entry.ParentName + "\" is a " + ClassName(parent.Class) + ", not a 3D entity");
        // Parents are kept as indices and -1 marks a root. All of them must be known before the
        // walks below, since a walk follows them from entry to entry.
        entry.Parent = static_cast<long long>(it->second);
    }
    // ON_WALK marks the entries of the current walk only. A finished walk turns its entries to
    // DONE, so meeting ON_WALK can only mean that the walk has come back to itself.
    enum : unsigned char { UNSEEN, ON_WALK, DONE };
    std::vector<unsigned char> state(Entries.size(), UNSEEN);
    std::vector<size_t> walk;
    for (size_t i = 0; i < Entries.size(); ++i) {
        walk.clear();
        long long at = static_cast<long long>(i);
        // The walk ends above a root, at a finished entry, or at one of its own. Each entry is put
        // on a walk once in the whole pass, which keeps the work in proportion to the number of
        // entries.
        while (at >= 0 && state[static_cast<size_t>(at)] == UNSEEN) {
            state[static_cast<size_t>(at)] = ON_WALK;
            walk.push_back(static_cast<size_t>(at));
            at = Entries[static_cast<size_t>(at)].Parent;
        }
        // Suppose A hangs from B, B from C and C from B. The walk from A is A, B, C and comes back
        // to B. The chain then starts at B, leaves out A, which only leads into the cycle, and
        // reads "B -> C -> B". An object that is its own parent gives "A -> A".
        if (at >= 0 && state[static_cast<size_t>(at)] == ON_WALK) {
            const ObjectEntry& first = Entries[static_cast<size_t>(at)];
            std::string chain = first.Name;
            for (size_t k = std::find(walk.begin(), walk.end(), static_cast<size_t>(at)) - walk.begin() + 1;
                 k < walk.size(); ++k)
                chain += " -> " + Entries[walk[k]].Name;
            Reader.Fail(PathField(first.Path, "parent"), "parent cycle: " + chain + " -> " + first.Name);
        }
        // The depth is counted down from where the walk stopped: 0 above a root, or the known
        // depth of a finished entry. If entry 0 hangs from 1 and 1 from the root 2, the walk is 0,
        // 1, 2, and going backwards gives entry 2 depth 1, entry 1 depth 2 and entry 0 depth 3.
        size_t depth = at >= 0 ? Entries[static_cast<size_t>(at)].Depth : 0;
        for (size_t k = walk.size(); k-- > 0;) {
            Entries[walk[k]].Depth = ++depth;
            state[walk[k]] = DONE;
        }
    }
}

// Each entity's world placement, parents before children, must be in the engine's usable range
// (CK3dEntity::IsInUsableRange): the engine would drop it without a word.
void SceneLoader::CheckWorldPlacements()
{
    std::vector<size_t> order(Entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A parent's depth is one less than its child's, so sorting by depth puts each parent ahead of
    // its children and its world matrix is ready when they need it.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Entries[a].Depth < Entries[b].Depth; });
    std::vector<MkMatrix> world(Entries.size(), MkMatrix::Identity());
    for (size_t i : order) {
        const ObjectEntry& entry = Entries[i];
        if (!CKIsChildClassOf(entry.Object, CKCID_3DENTITY))
            continue;
        // The entities are not linked yet, so the world matrices are worked out here from the
        // local ones and kept in a table of their own. Each takes one multiplication with its
        // parent's, however deep the chain is.
        const MkMatrix& local = static_cast<CK3dEntity*>(entry.Object)->GetLocalMatrix();
        if (entry.Parent < 0) {
            // A root's world placement is its local one, which PlaceObject has already checked for
            // range.
            world[i] = local;
            continue;
        }
        Mk3DMultiplyMatrix(world[i], world[static_cast<size_t>(entry.Parent)], local);
        // Local placements that are fine alone may not be so together: a parent and a child each
        // scaled by 1e10 give 1e20. Finding this before LinkParents means that the error can name
        // the parent.
        if (!CK3dEntity::IsInUsableRange(world[i]))
            Reader.Fail(entry.Path, "under \"" + entry.ParentName + "\" it would be placed beyond the engine's range "
                                    "(each axis and the position must add up to less than 1e19 in size)");
    }
}

// Links children to their parents, the deepest first: each parent is still a root when its
// children are linked to it.
void SceneLoader::LinkParents()
{
    std::vector<size_t> order;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Parent >= 0)
            order.push_back(i);
    // The order is the reverse of the one in CheckWorldPlacements. With A over B over C, C is
    // linked to B first and then B to A.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Entries[a].Depth > Entries[b].Depth; });
    for (size_t i : order) {
        const ObjectEntry& entry = Entries[i];
        auto* child = static_cast<CK3dEntity*>(entry.Object);
        auto* parent = static_cast<CK3dEntity*>(Entries[static_cast<size_t>(entry.Parent)].Object);
        // FALSE goes with the placement being local already: the child keeps the matrix
        // PlaceObject wrote, now read relative to its parent. A refusal stops the load, as the
        // object would otherwise stay a root at the wrong place.
        if (!child->SetParent(parent, FALSE))
            Reader.Fail(PathField(entry.Path, "parent"), "the host refused \"" + entry.ParentName + "\" as parent");
    }
}

// Builds the matrix from whichever fields are present, starting from the identity, so an object
// with none of them sits unturned at its parent's origin. Rows 0 to 2 are the right, up and
// forward axes and row 3 is the position.
MkMatrix SceneLoader::ReadLocalMatrix(const Json& fields, const std::string& path) const
{
    MkMatrix local = MkMatrix::Identity();
    bool hasDir = fields.contains("dir"), hasUp = fields.contains("up");
    // "dir" and "up" count as one orientation even when only one of them is given. The check for
    // the missing half comes after, so a "dir" together with "euler" is reported as two
    // orientations and not as a missing "up".
    int orientations = (hasDir || hasUp ? 1 : 0) + (fields.contains("euler") ? 1 : 0) +
                       (fields.contains("quaternion") ? 1 : 0);
    if (orientations > 1)
        Reader.Fail(path, "give one orientation: \"dir\" and \"up\", \"euler\" or \"quaternion\"");
    if (hasDir != hasUp)
        Reader.Fail(PathField(path, hasDir ? "up" : "dir"),
                    std::string("missing: \"") + (hasDir ? "dir" : "up") + "\" needs \"" + (hasDir ? "up" : "dir") +
                        "\" too");
    if (hasDir) {
        MkVector dir = Reader.ReadVector(fields["dir"], PathField(path, "dir"));
        MkVector up = Reader.ReadVector(fields["up"], PathField(path, "up"));
        // The bound is on the squared length, so vectors shorter than about 1e-6 count as zero.
        // They must be refused before the normalising below, which needs a length to divide by.
        if (dir.SquareMagnitude() < 1e-12f)
            Reader.Fail(PathField(path, "dir"), "a direction must not be zero");
        if (up.SquareMagnitude() < 1e-12f)
            Reader.Fail(PathField(path, "up"), "a direction must not be zero");
        dir.Normalize();
        // Both vectors have length 1 here, so the length of their cross product is the sine of the
        // angle between them. The test below thus refuses an "up" within about 0.0001 radians of
        // "dir" or of its opposite, where no clear right axis exists.
        MkVector right = CrossProduct(Normalize(up), dir);
        if (right.SquareMagnitude() < 1e-8f)
            Reader.Fail(PathField(path, "up"), "\"up\" must not be parallel to \"dir\"");
        right.Normalize();
        local.SetRow(0, right);
        // With dir (0, 0, 2) and up (0, 1, 1), dir becomes (0, 0, 1), right becomes (1, 0, 0) and
        // this row (0, 1, 0). The given up only has to lean the right way; it need not be square
        // to dir.
        local.SetRow(1, CrossProduct(dir, right)); // up made square to dir, in the plane of dir and up
        local.SetRow(2, dir);
    } else if (fields.contains("euler")) {
        MkVector angles = Reader.ReadVector(fields["euler"], PathField(path, "euler"));
        Mk3DMatrixFromEulerAngles(local, angles.x, angles.y, angles.z);
    } else if (fields.contains("quaternion")) {
        float q[4];
        Reader.ReadFloats(fields["quaternion"], PathField(path, "quaternion"), q, 4);
        // Any length but zero names a rotation; normalising divides by the largest component
        // first, so that neither huge nor tiny components overflow or vanish when squared.
        if (q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 0.0f)
            Reader.Fail(PathField(path, "quaternion"), "a rotation quaternion must not be zero");
        MkQuaternionToMatrix(local, MkQuaternion(q[0], q[1], q[2], q[3]));
    }
    // Scaling multiplies the rotated axes, so it acts along the object's own axes and has to
    // follow the orientation, whose rows would otherwise replace it. The position row is left
    // alone.
    if (fields.contains("scale")) {
        MkVector scale = Reader.ReadVector(fields["scale"], PathField(path, "scale"));
        for (int axis = 0; axis < 3; ++axis)
            local.SetRow(axis, local.GetRow(axis) * scale[axis]);
    }
    if (fields.contains("position"))
        local.SetRow(3, Reader.ReadVector(fields["position"], PathField(path, "position")));
    // The last column is set to 0, 0, 0, 1 whatever the steps above left there, so the result is a
    // plain placement with no projection in it.
    local.m[0][3] = local.m[1][3] = local.m[2][3] = 0.0f;
    local.m[3][3] = 1.0f;
    return local;
}

// Writes the local matrix while the entity is still a root. An imported node brings its matrix
// from the file and its placement fields are not read; any other entry has its matrix read from
// the scene.
void SceneLoader::PlaceObject(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* entity = static_cast<CK3dEntity*>(entry.Object);
    // Placement is local to the parent, linked later with the local matrix kept. One beyond the
    // engine's usable range is refused here: the engine would drop it without a word.
    MkMatrix local = entry.Imported ? entry.Imported->Local : ReadLocalMatrix(fields, entry.Path);
    if (!CK3dEntity::IsInUsableRange(local)) {
        // This finds the field to blame. The position is tried alone on an identity matrix: if
        // that is out of range too, the error names "position", otherwise the axes must be too
        // long and it names "scale". A position of (1e20, 0, 0) fails alone, while a scale of 1e20
        // at the origin does not.
        MkMatrix positionOnly = MkMatrix::Identity();
        positionOnly.SetRow(3, local.GetRow(3));
        bool position = !CK3dEntity::IsInUsableRange(positionOnly);
        Reader.Fail(position ? PathField(entry.Path, "position") : PathField(entry.Path, "scale"),
                    "beyond the engine's range (each axis and the position must add up to less than 1e19 in size)");
    }
    entity->SetLocalMatrix(local, FALSE);
    // Only an explicit false changes anything; otherwise the entity keeps the visibility it was
    // created with.
    if (fields.contains("visible") && !Reader.ReadBool(fields["visible"], PathField(entry.Path, "visible")))
        entity->SetVisibility(VISIBILITY_HIDE);
}

// Reads the fields that belong to one class, once all entries are created, placed and linked. It
// switches on the class in the entry, which CreateObject may have changed from global to composite
// animation. Classes with no fields of their own here fall through to the default.
void SceneLoader::LoadClassFields(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    const std::string& path = entry.Path;
    if (fields.contains("active")) {
        auto* sceneObject = static_cast<CKSceneObject*>(entry.Object);
        sceneObject->SetActiveInCurrentScene(Reader.ReadBool(fields["active"], PathField(path, "active")));
    }
    switch (entry.Class) {
    case CKCID_3DOBJECT:
    case CKCID_CHARACTERPART:
    case CKCID_PLACE:
        if (fields.contains("mesh")) {
            CKMesh* mesh = LoadSceneMesh(Context, Reader, fields["mesh"], PathField(path, "mesh"), entry.Name + ".mesh",
                                          ModelFiles);
            // Every mesh is the object's own (a model file is read again for each): the scene's
            // meshes together have a bound too.
            MeshVertices += static_cast<size_t>(mesh->GetVertexCount());
            MeshTriangles += static_cast<size_t>(mesh->GetFaceCount());
            if (MeshVertices > MAX_SCENE_VERTICES || MeshTriangles > MAX_SCENE_TRIANGLES)
                Reader.Fail(PathField(path, "mesh"), "the scene's meshes hold more than " +
                                                         std::to_string(MAX_SCENE_VERTICES) + " vertices or " +
                                                         std::to_string(MAX_SCENE_TRIANGLES) + " triangles in all");
            static_cast<CK3dEntity*>(entry.Object)->SetMesh(mesh);
        }
        // Placed already: the part's placement now is its rest placement.
        if (entry.Class == CKCID_CHARACTERPART)
            static_cast<CKCharacter*>(Objects[entry.CharacterName])
                ->AddPart(static_cast<CKCharacterPart*>(entry.Object));
        break;
    case CKCID_ENTITYANIMATION:
        LoadEntityAnimation(entry);
        break;
    case CKCID_COMPOSITEANIMATION:
        LoadCompositeAnimation(entry);
        break;
    case CKCID_FLATENTITY: {
        auto* flat = static_cast<CKFlatEntity*>(entry.Object);
        if (fields.contains("size")) {
            float size[2];
            Reader.ReadFloats(fields["size"], PathField(path, "size"), size, 2);
            if (size[0] < 0.0f || size[1] < 0.0f)
                Reader.Fail(PathField(path, "size"), "a width and a height of 0 or more are expected");
            flat->SetSize(MkVector2(size[0], size[1]));
        }
        if (fields.contains("material"))
            flat->SetMaterial(LoadSceneMaterial(Context, Reader, fields["material"], PathField(path, "material"),
                                                entry.Name + ".material"));
        break;
    }
    case CKCID_CAMERA: {
        auto* camera = static_cast<CKCamera*>(entry.Object);
        if (fields.contains("fov")) {
            float fov = Reader.ReadFloat(fields["fov"], PathField(path, "fov"));
            // The test is written as a negated "in range", so that a value that is not a number
            // would be refused as well. The upper bound is 3.14 itself, just short of pi.
            if (!(fov > 0.0f && fov < 3.14f))
                Reader.Fail(PathField(path, "fov"), fields["fov"].dump() +
                                                        " is out of range (radians, more than 0 and less than pi)");
            camera->SetFieldOfView(fov);
        }
        // The camera's present distances stand in for the ones the scene leaves out, so a new near
        // distance is also checked against a far distance that was not given.
        float nearPlane = camera->GetNearDistance(), farPlane = camera->GetFarDistance();
        if (fields.contains("near"))
            nearPlane = Reader.ReadFloat(fields["near"], PathField(path, "near"));
        if (fields.contains("far"))
            farPlane = Reader.ReadFloat(fields["far"], PathField(path, "far"));
        if (!(nearPlane > 0.0f))
            Reader.Fail(PathField(path, "near"), "the near distance must be more than 0");
        if (!(farPlane > nearPlane))
            Reader.Fail(PathField(path, "far"), "the far distance must be more than the near distance");
        // The camera keeps near < far at every step, so the order depends on where they move.
        if (nearPlane < camera->GetFarDistance()) {
            camera->SetNearDistance(nearPlane);
            camera->SetFarDistance(farPlane);
        } else {
            camera->SetFarDistance(farPlane);
            camera->SetNearDistance(nearPlane);
        }
        if (fields.contains("aspect")) {
            const Json& aspect = fields["aspect"];
            std::string aspectPath = PathField(path, "aspect");
            if (!aspect.is_array() || aspect.size() != 2)
                Reader.Fail(aspectPath, "expected 2 numbers, got " + (aspect.is_array() ? std::to_string(aspect.size())
                                                                                        : DescribeJson(aspect)));
            // Both parts must be whole numbers from 1 up, so the ratio cannot have a zero on
            // either side. Imported cameras arrive here with the thousandths that ImportNodeTree
            // wrote.
            int width = static_cast<int>(Reader.ReadInteger(aspect[0], PathIndex(aspectPath, 0), 1, INT_MAX));
            int height = static_cast<int>(Reader.ReadInteger(aspect[1], PathIndex(aspectPath, 1), 1, INT_MAX));
            camera->SetAspectRatio(width, height);
        }
        break;
    }
    case CKCID_CURVE:
        LoadCurve(entry);
        break;
    case CKCID_GROUP: {
        // A group without "members" is valid and stays empty.
        if (!fields.contains("members"))
            break;
        auto* group = static_cast<CKGroup*>(entry.Object);
        const Json& members = fields["members"];
        std::string membersPath = PathField(path, "members");
        Reader.ExpectArray(members, membersPath);
        for (size_t i = 0; i < members.size(); ++i) {
            std::string memberPath = PathIndex(membersPath, i);
            std::string name = Reader.ReadName(members[i], memberPath);
            // Members are looked up among all named objects, whatever their class, and may come
            // later in the list than the group, as every object has been created by now.
            auto it = Objects.find(name);
            if (it == Objects.end())
                Reader.Fail(memberPath, "no object named \"" + name + "\"" + DidYouMeanKey(name, Objects));
            // This is tested ahead of AddObject, whose refusal is reported as a name listed twice.
            if (it->second == group)
                Reader.Fail(memberPath, "a group cannot hold itself");
            if (!group->AddObject(it->second))
                Reader.Fail(memberPath, "\"" + name + "\" is listed twice");
        }
        break;
    }
    default:
        break;
    }
}

// The entity and the length are required, the keys are not. The length is set before the keys are
// read, because LoadAnimationKeys takes its upper bound for frames from the animation itself.
void SceneLoader::LoadEntityAnimation(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* animation = static_cast<CKEntityAnimation*>(entry.Object);
    std::string entityPath = PathField(entry.Path, "entity");
    if (!fields.contains("entity"))
        Reader.Fail(entry.Path, "missing \"entity\": the 3D entity the animation poses");
    std::string entityName = Reader.ReadName(fields["entity"], entityPath);
    animation->SetEntity(
        static_cast<CK3dEntity*>(FindObjectOfClass(entityName, entityPath, CKCID_3DENTITY, "a 3D entity")));

    std::string lengthPath = PathField(entry.Path, "length");
    if (!fields.contains("length"))
        Reader.Fail(entry.Path, "missing \"length\": the number of frames of the timeline");
    float length = Reader.ReadFloat(fields["length"], lengthPath);
    // A length of exactly MAX_ANIMATION_FRAMES is accepted, zero is not. Written as a negated
    // range, the test would also refuse a value that is not a number.
    if (!(length > 0.0f && length <= MAX_ANIMATION_FRAMES))
        Reader.Fail(lengthPath, fields["length"].dump() + " is out of range (more than 0, at most " +
                                    std::to_string(static_cast<long>(MAX_ANIMATION_FRAMES)) + " frames)");
    animation->SetLength(length);
    if (fields.contains("keys"))
        LoadAnimationKeys(animation, fields["keys"], PathField(entry.Path, "keys"));
}

void SceneLoader::LoadAnimationKeys(CKEntityAnimation* animation, const Json& keys, const std::string& path)
{
    Reader.ExpectArray(keys, path);
    if (keys.size() > MAX_ANIMATION_KEYS)
        Reader.Fail(path, std::to_string(keys.size()) + " keys: at most " + std::to_string(MAX_ANIMATION_KEYS) +
                              " are allowed");
    float length = animation->GetLength();
    char lengthText[32];
    // Printed with %g, a length of 100 appears as 100 in the messages and not as 100.000000.
    std::snprintf(lengthText, sizeof lengthText, "%g", length);
    float previous = 0.0f;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string keyPath = PathIndex(path, i);
        const Json& key = keys[i];
        Reader.ExpectObject(key, keyPath);
        Reader.CheckFields(key, keyPath, {"frame", "position", "quaternion", "scale"}, "an animation key");
        std::string framePath = PathField(keyPath, "frame");
        if (!key.contains("frame"))
            Reader.Fail(keyPath, "missing \"frame\"");
        float frame = Reader.ReadFloat(key["frame"], framePath);
        if (!(frame >= 0.0f && frame <= length))
            Reader.Fail(framePath, key["frame"].dump() + " is out of range (0 to the length, " + lengthText + ")");
        // The first key is exempt, as it may sit at frame 0, the starting value of `previous`.
        // After it, equal frames are refused as well as falling ones: 0, 10, 10 fails at the third
        // key.
        if (i > 0 && !(frame > previous))
            Reader.Fail(framePath, "frames must rise from key to key");
        previous = frame;
        // A key with nothing but a frame would set nothing. The three kinds are stored apart, so a
        // key may give just one of them and leave the other two without a key at that frame.
        if (!key.contains("position") && !key.contains("quaternion") && !key.contains("scale"))
            Reader.Fail(keyPath, "a key gives at least one of \"position\", \"quaternion\" and \"scale\"");
        // A key beyond the engine's range would be dropped at every frame that poses it. The
        // pose's rows are the position and the rotated axes times the scales; an axis turned
        // toward (1, 1, 1) adds up to the most in size, sqrt(3) times its scale.
        if (key.contains("position")) {
            std::string positionPath = PathField(keyPath, "position");
            MkVector position = Reader.ReadVector(key["position"], positionPath);
            // The position is tested on an identity matrix, so a failure can only come from the
            // position itself.
            MkMatrix pose = MkMatrix::Identity();
            pose.SetRow(3, position);
            if (!CK3dEntity::IsInUsableRange(pose))
                Reader.Fail(positionPath, "beyond the engine's range (the position must add up to less than 1e19 "
                                          "in size)");
            animation->SetPositionKey(frame, position);
        }
        if (key.contains("quaternion")) {
            std::string quaternionPath = PathField(keyPath, "quaternion");
            float q[4];
            Reader.ReadFloats(key["quaternion"], quaternionPath, q, 4);
            // The host's refusal is what finds a zero quaternion here; ReadLocalMatrix makes the
            // same check on its own.
            if (!animation->SetRotationKey(frame, MkQuaternion(q[0], q[1], q[2], q[3])))
                Reader.Fail(quaternionPath, "a rotation quaternion must not be zero");
        }
        if (key.contains("scale")) {
            std::string scalePath = PathField(keyPath, "scale");
            MkVector scale = Reader.ReadVector(key["scale"], scalePath);
            MkMatrix pose = MkMatrix::Identity();
            // Each row stands for an axis of length `scale` turned toward (1, 1, 1), whose three
            // parts are scale / sqrt(3) and add up to sqrt(3) * scale. A scale of 5.7e18 gives
            // about 9.87e18 and passes; 5.8e18 gives about 1.005e19 and is refused.
            for (int axis = 0; axis < 3; ++axis)
                pose.SetRow(axis, MkVector(1.0f, 1.0f, 1.0f) * (scale[axis] / std::sqrt(3.0f)));
            if (!CK3dEntity::IsInUsableRange(pose))
                Reader.Fail(scalePath, "beyond the engine's range (each scale must be less than 5.7e18 in size, so "
                                       "that an axis turned any way adds up to less than 1e19)");
            animation->SetScaleKey(frame, scale);
        }
    }
}

// CreateObject chooses this class only when "animations" is present, so the field can be read
// without a test. The entity animations may come later in the list than this object, since all of
// them exist by now.
void SceneLoader::LoadCompositeAnimation(const ObjectEntry& entry)
{
    auto* composite = static_cast<CKCompositeAnimation*>(entry.Object);
    const Json& list = (*entry.Fields)["animations"];
    std::string path = PathField(entry.Path, "animations");
    Reader.ExpectArray(list, path);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = Reader.ReadName(list[i], itemPath);
        CKObject* animation = FindObjectOfClass(name, itemPath, CKCID_ENTITYANIMATION, "an EntityAnimation");
        if (!composite->AddAnimation(static_cast<CKEntityAnimation*>(animation)))
            Reader.Fail(itemPath, "\"" + name + "\" is listed twice");
    }
}

// The shared lookup for names that need a certain class. Derived classes pass too, so a Camera is
// accepted where a 3D entity is asked for. It does not return null: a missing name or a wrong
// class ends the load with an error at `path`.
CKObject* SceneLoader::FindObjectOfClass(const std::string& name, const std::string& path, CK_CLASSID cid,
                                         const char* what) const
{
    auto it = Objects.find(name);
    if (it == Objects.end())
        Reader.Fail(path, "no object named \"" + name + "\"" + DidYouMeanKey(name, Objects));
    if (!CKIsChildClassOf(it->second, cid))
        Reader.Fail(path, "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) + ", not " + what);
    return it->second;
}

// --- Attributes and portals --------------------------------------------------------------------------

namespace {

// The member of a structure a scene key names: "mesh" for "Mesh", "active" for "Active?" (case
// and a trailing question mark do not count).
bool SameMemberName(const std::string& key, std::string member)
{
    // The member is passed by value, so cutting off its question mark does not touch the type's
    // own name. Only the member's mark is dropped, not the key's: "active" matches "Active?", but
    // "active?" does not, as the lengths then differ.
    if (!member.empty() && member.back() == '?')
        member.pop_back();
    if (key.size() != member.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != std::tolower(static_cast<unsigned char>(member[i])))
            return false;
    return true;
}

} // namespace

// Runs after LoadClassFields has gone over all entries, so a value can name the mesh of an object
// further down the list. Attributes are found by their exact key in the host's manager, and an
// unknown key is answered with the list of registered ones.
void SceneLoader::LoadAttributes(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    if (!fields.contains("attributes"))
        return;
    const Json& attributes = fields["attributes"];
    std::string path = PathField(entry.Path, "attributes");
    Reader.ExpectObject(attributes, path);
    CKAttributeManager* manager = Context.GetAttributeManager();
    auto* object = static_cast<CKBeObject*>(entry.Object);
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        std::string attributePath = PathField(path, it.key());
        int type = manager->GetAttributeTypeByName(it.key().c_str());
        if (type < 0) {
            std::vector<std::string> names;
            for (int t = 0; t < manager->GetAttributeCount(); ++t)
                if (manager->IsRegistered(t))
                    names.push_back(manager->GetAttributeNameByType(t));
            Reader.Fail(attributePath, "unknown attribute \"" + it.key() + "\" (attributes: " + QuoteList(names) + ")");
        }
        // The attribute is put on the object before its value is read, because the parameter that
        // takes the value belongs to the object's attribute.
        if (!object->SetAttribute(type))
            Reader.Fail(attributePath, "the attribute \"" + it.key() + "\" does not suit a " + ClassName(entry.Class));
        // A null adds the attribute and leaves its value as the host set it up.
        if (!it.value().is_null())
            SetAttributeValue(object->GetAttributeParameter(type), it.value(), attributePath);
    }
}

// An attribute's value: `{}` members by name for a structure, or a value of the attribute's
// type as a parameter takes it. Member values that are objects name any object of the scene,
// or a mesh as the player names them ("Wall.mesh").
void SceneLoader::SetAttributeValue(CKParameter* parameter, const Json& value, const std::string& path)
{
    // The names are copied so that the meshes can be added for this lookup alone; Objects itself
    // stays as it is, and the other lookups do not find meshes. As emplace does not replace an
    // entry, a scene object named Wall.mesh wins over a mesh of that name. Meshes without a name
    // are passed over.
    SceneObjectNames names = Objects;
    for (CK_ID id : Context.GetObjectsListByClassID(CKCID_MESH))
        if (CKObject* mesh = Context.GetObject(id); mesh && mesh->GetName()[0])
            names.emplace(mesh->GetName(), mesh);
    const CKParameterTypeDesc* type = parameter->GetTypeDesc();
    // Member by member handling needs both a structure type and a JSON object. In every other case
    // the whole value goes to SetParameterFromJson, including a structure given in some other
    // form.
    if (!type || type->Kind != CKPARAMETERKIND_STRUCTURE || !value.is_object()) {
        SetParameterFromJson(Reader, *parameter, value, path, names);
        return;
    }
    // A structure's data is a row of ids, one for each member's own parameter, in the same order
    // as MemberNames. The index found by name below therefore also picks the id.
    const CK_ID* members = static_cast<const CK_ID*>(parameter->GetReadDataPtr());
    // Only the members that are named get written; the others keep the value they had.
    for (auto it = value.begin(); it != value.end(); ++it) {
        size_t member = 0;
        while (member < type->MemberNames.size() && !SameMemberName(it.key(), type->MemberNames[member]))
            ++member;
        if (member == type->MemberNames.size())
            Reader.Fail(PathField(path, it.key()), "\"" + type->TypeName + "\" has no member \"" + it.key() +
                                                       "\" (members: " + QuoteList(type->MemberNames) + ")");
        auto* memberParameter = static_cast<CKParameter*>(Context.GetObject(members[member]));
        // Null means "no object" and is written as id 0, which makes sense only for a member that
        // holds an object. For a number or another kind of value it is an error.
        if (it.value().is_null()) {
            CK_ID none = 0; // no object
            if (memberParameter->GetTypeDesc()->Kind != CKPARAMETERKIND_OBJECT)
                Reader.Fail(PathField(path, it.key()), "a value is needed here");
            memberParameter->SetValue(&none);
            continue;
        }
        SetParameterFromJson(Reader, *memberParameter, it.value(), PathField(path, it.key()), names);
    }
}

// The object a name in the scene refers to, which must be of class `cid` (`what` names the
// class in the message).
CKObject* SceneLoader::NamedObject(const Json& value, const std::string& path, CK_CLASSID cid, const char* what) const
{
    return FindObjectOfClass(Reader.ReadName(value, path), path, cid, what);
}

// Runs after LoadObjects, so both places and the entity can be found by name whatever their order
// in the scene. Each portal is checked in full before it is linked, and those linked before an
// error stay in the context.
void SceneLoader::LoadPortals(const Json& list)
{
    CheckListSize(Reader, list, "portals", MAX_PORTALS, "portals");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = PathIndex("portals", i);
        const Json& fields = list[i];
        Reader.ExpectObject(fields, path);
        Reader.CheckFields(fields, path, {"from", "to", "entity", "both_ways"}, "a portal");
        for (const char* side : {"from", "to"})
            if (!fields.contains(side))
                Reader.Fail(path, std::string("missing \"") + side + "\"");
        auto* from = static_cast<CKPlace*>(NamedObject(fields["from"], PathField(path, "from"), CKCID_PLACE, "a Place"));
        auto* to = static_cast<CKPlace*>(NamedObject(fields["to"], PathField(path, "to"), CKCID_PLACE, "a Place"));
        // Comparing the pointers is enough, since a name belongs to one object only.
        if (from == to)
            Reader.Fail(PathField(path, "to"), "a portal links two different places");
        // The entity is optional, and without one the link is made with a null entity.
        CK3dEntity* entity = nullptr;
        if (fields.contains("entity")) {
            entity = static_cast<CK3dEntity*>(
                NamedObject(fields["entity"], PathField(path, "entity"), CKCID_3DENTITY, "a 3D entity"));
            // The portal flag is added to the flags the entity already has, so that the others are
            // kept.
            entity->SetEntityFlags(entity->GetEntityFlags() | ENTITY_FLAG_PORTAL);
        }
        // A portal works in both directions unless the scene says false.
        bool bothWays = true;
        if (fields.contains("both_ways"))
            bothWays = Reader.ReadBool(fields["both_ways"], PathField(path, "both_ways"));
        from->LinkPortal(to, entity, bothWays ? TRUE : FALSE);
    }
}

// CKObject basics and the class hierarchy table.
#include "host/CKObject.h"

#include "host/CKContext.h"
#include "host/internal/CKContextInternals.h"

#include <array>
#include <cstring>

// Takes object memory from the context's pool and answers class questions from one table of ids,
// parents and names. The table is turned into two faster forms: an array indexed by id, filled on
// first use, for parents and names, and an ancestry matrix worked out at compile time for the
// inline class checks. Turning a name into an id still scans the table. Freeing needs only the
// block, so a delete works without naming the context.
void* CKObject::operator new(std::size_t size, CKContext* context)
{
    return CKContextInternals::Pool(*context).Allocate(size);
}
void CKObject::operator delete(void* block) { CKObjectPool::Free(block); }
void CKObject::operator delete(void* block, std::align_val_t) { CKObjectPool::Free(block); }
// The two forms with a context match the placement forms of new; the language calls them when a
// constructor throws, and without them the block would not be returned to the pool.
void CKObject::operator delete(void* block, CKContext*) { CKObjectPool::Free(block); }
void CKObject::operator delete(void* block, std::align_val_t, CKContext*) { CKObjectPool::Free(block); }

CKObject::CKObject(CKContext* context, const char* name) : Context(context), Name(name ? name : "") {}

void CKObject::SetName(const char* name, CKBOOL) { Name = name ? name : ""; }

namespace {

struct ClassInfo {
    CK_CLASSID Id;
    // 0 for the root, which ends every walk up the hierarchy.
    CK_CLASSID Parent;
    const char* Name;
};

// A new class needs a row here: without one its id has no name or parent, and CKIsChildClassOf
// answers FALSE for it, even against itself. The order of rows does not matter to lookups, as long
// as ids and names are unique.
constexpr ClassInfo CLASSES[] = {
    {CKCID_OBJECT, 0, "Object"},
    {CKCID_PARAMETERIN, CKCID_OBJECT, "ParameterIn"},
    {CKCID_PARAMETER, CKCID_OBJECT, "Parameter"},
    {CKCID_PARAMETEROUT, CKCID_PARAMETER, "ParameterOut"},
    {CKCID_PARAMETERLOCAL, CKCID_PARAMETER, "ParameterLocal"},
    {CKCID_RENDERCONTEXT, CKCID_OBJECT, "RenderContext"},
    {CKCID_SCENEOBJECT, CKCID_OBJECT, "SceneObject"},
    {CKCID_BEHAVIOR, CKCID_SCENEOBJECT, "Behavior"},
    {CKCID_BEOBJECT, CKCID_SCENEOBJECT, "BeObject"},
    {CKCID_SCENE, CKCID_BEOBJECT, "Scene"},
    {CKCID_LEVEL, CKCID_BEOBJECT, "Level"},
    {CKCID_GROUP, CKCID_BEOBJECT, "Group"},
    {CKCID_MESH, CKCID_BEOBJECT, "Mesh"},
    {CKCID_MATERIAL, CKCID_BEOBJECT, "Material"},
    {CKCID_TEXTURE, CKCID_BEOBJECT, "Texture"},
    {CKCID_ANIMATION, CKCID_SCENEOBJECT, "Animation"},
    {CKCID_ENTITYANIMATION, CKCID_ANIMATION, "EntityAnimation"},
    {CKCID_GLOBALANIMATION, CKCID_ANIMATION, "GlobalAnimation"},
    {CKCID_COMPOSITEANIMATION, CKCID_GLOBALANIMATION, "CompositeAnimation"},
    {CKCID_RENDEROBJECT, CKCID_BEOBJECT, "RenderObject"},
    {CKCID_3DENTITY, CKCID_RENDEROBJECT, "3dEntity"},
    {CKCID_CAMERA, CKCID_3DENTITY, "Camera"},
    {CKCID_PLACE, CKCID_3DENTITY, "Place"},
    {CKCID_CURVEPOINT, CKCID_3DENTITY, "CurvePoint"},
    {CKCID_CURVE, CKCID_3DENTITY, "Curve"},
    {CKCID_FLATENTITY, CKCID_3DENTITY, "FlatEntity"},
    {CKCID_CHARACTER, CKCID_3DENTITY, "Character"},
    {CKCID_3DOBJECT, CKCID_3DENTITY, "3dObject"},
    {CKCID_CHARACTERPART, CKCID_3DOBJECT, "CharacterPart"},
};

// Indexed by class id: class checks run on every behaviour call (targets, parameter sources),
// so a lookup is one load rather than a scan of the table.
const ClassInfo* FindClass(CK_CLASSID cid)
{
    static const std::array<const ClassInfo*, CKCID_MAXCLASSID> byId = [] {
        std::array<const ClassInfo*, CKCID_MAXCLASSID> table{};
        // The id is used as an index unchecked, so each row's id must be below CKCID_MAXCLASSID.
        for (const ClassInfo& info : CLASSES)
            table[info.Id] = &info;
        return table;
    }();
    // An id in range but without a row also gives null, because the array starts out zeroed.
    return cid > 0 && cid < CKCID_MAXCLASSID ? byId[cid] : nullptr;
}

// The same search, by scanning, for use while the library is compiled.
constexpr const ClassInfo* FindClassByScan(CK_CLASSID cid)
{
    for (const ClassInfo& info : CLASSES)
        if (info.Id == cid)
            return &info;
    return nullptr;
}

// Built when the library is compiled. The hierarchy is a few levels deep; the bound guards
// against a malformed table.
constexpr CKClassAncestryTable BuildAncestry()
{
    CKClassAncestryTable table = {};
    for (const ClassInfo& info : CLASSES) {
        CK_CLASSID cid = info.Id;
        // Marks the class itself first, then each ancestor. CharacterPart takes seven turns:
        // CharacterPart, 3dObject, 3dEntity, RenderObject, BeObject, SceneObject, Object; the
        // parent of Object is 0 and stops the loop. A hierarchy deeper than 16 levels would lose
        // its topmost ancestors.
        for (int depth = 0; cid > 0 && cid < CKCID_MAXCLASSID && depth < 16; ++depth) {
            table.IsChild[info.Id][cid] = true;
            // FindClass cannot serve here, since its table is built at run time.
            const ClassInfo* parent = FindClassByScan(cid);
            cid = parent ? parent->Parent : 0;
        }
    }
    return table;
}

} // namespace

// constinit makes the build fail if the table cannot be computed at compile time, so class checks
// already work inside the static initialisers of other source files.
constinit const CKClassAncestryTable CKClassAncestry = BuildAncestry();

CK_CLASSID CKGetParentClassID(CK_CLASSID child)
{
    const ClassInfo* info = FindClass(child);
    return info ? info->Parent : 0;
}

const char* CKClassIDToString(CK_CLASSID cid)
{
    const ClassInfo* info = FindClass(cid);
    return info ? info->Name : nullptr;
}

CK_CLASSID CKStringToClassID(const char* name)
{
    if (!name)
        return 0;
    // The match is exact and case-sensitive: "Mesh" is found, "mesh" gives 0.
    for (const ClassInfo& info : CLASSES)
        if (std::strcmp(info.Name, name) == 0)
            return info.Id;
    return 0;
}

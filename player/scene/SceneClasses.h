// The classes of object a scene holds, one row each: the fields an object of the class takes,
// and what the replay page draws it as. The loader checks each object's fields against its
// class's row, the page draws each entity as its class's row says, and a test checks that
// docs/scene-format.md names every field. A class's name is the host's (CKClassIDToString),
// which is what scene files write in "class".
#pragma once

#include "host/CKDefines.h"

#include <string>
#include <vector>

// What the replay page draws an object of the class as.
enum PageDrawing {
    PAGE_NOT_DRAWN,   // no placement (groups, animations): the page never sees it
    PAGE_ENTITY,      // its mesh, or a gizmo of its axes
    PAGE_FLAT,        // its rectangle, at the size of each frame
    PAGE_CAMERA,      // as an entity, with its projection as it was when first seen
    PAGE_CURVE,       // its line, in its own frame
    PAGE_CURVE_POINT, // a point of its curve's line
    PAGE_PLACE,       // its box, its clip rectangle and its links to other places
};

// The fields every object takes: what it is, and how it takes part in the scene. A 3D entity
// (as its class tells) takes its placement too.
inline constexpr const char* OBJECT_NAME_FIELDS[] = {"name", "class"};
inline constexpr const char* OBJECT_STATE_FIELDS[] = {"active", "attributes"};
inline constexpr const char* PLACEMENT_FIELDS[] = {"parent", "position", "dir",   "up",
                                                   "euler",  "quaternion", "scale", "visible"};

struct SceneClass {
    CK_CLASSID Id;
    // False for a class that a scene does not name in "class": its objects are made from
    // another object's fields, which that object's loading checks (a curve's "points").
    bool Named;
    // The fields of its own, besides those every object takes and a 3D entity's placement; the
    // places left over are null.
    const char* Fields[4];
    PageDrawing Drawing;
};

// In the order an unknown class's message lists them.
inline constexpr SceneClass SCENE_CLASSES[] = {
    // class                  named  its own fields                          drawn as
    {CKCID_3DENTITY,          true,  {"import"},                             PAGE_ENTITY},
    {CKCID_3DOBJECT,          true,  {"mesh"},                               PAGE_ENTITY},
    {CKCID_FLATENTITY,        true,  {"size", "material"},                   PAGE_FLAT},
    {CKCID_CAMERA,            true,  {"fov", "near", "far", "aspect"},       PAGE_CAMERA},
    {CKCID_GROUP,             true,  {"members"},                            PAGE_NOT_DRAWN},
    {CKCID_PLACE,             true,  {"mesh"},                               PAGE_PLACE},
    {CKCID_CURVE,             true,  {"open", "steps", "fitting", "points"}, PAGE_CURVE},
    {CKCID_CHARACTER,         true,  {},                                     PAGE_ENTITY},
    {CKCID_CHARACTERPART,     true,  {"character", "mesh"},                  PAGE_ENTITY},
    {CKCID_ENTITYANIMATION,   true,  {"entity", "length", "keys"},           PAGE_NOT_DRAWN},
    {CKCID_GLOBALANIMATION,   true,  {"animations"},                         PAGE_NOT_DRAWN},
    {CKCID_CURVEPOINT,        false, {},                                     PAGE_CURVE_POINT},
};

// The row of the class a scene names so ("3dEntity", "Camera", ...); null when it names none.
const SceneClass* FindSceneClass(const std::string& name);
// The row of the class, or of its nearest ancestor that has one (a composite animation is a
// global animation); null when none has.
const SceneClass* FindSceneClass(CK_CLASSID cid);

// Every field an object of the class takes, in the order messages list them: the name fields,
// then a 3D entity's placement, the state fields and its own fields; another object's own
// fields come before the state fields.
std::vector<const char*> SceneClassFields(const SceneClass& sceneClass);

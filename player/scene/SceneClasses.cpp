// The classes of object a scene holds: finding a class's row, and the fields it takes.
#include "player/scene/SceneClasses.h"

#include "host/CKObject.h"

#include <iterator>

const SceneClass* FindSceneClass(const std::string& name)
{
    // Rows with Named false are passed over, so a scene that writes a curve point's class name
    // gets null here, while the lookup by id still finds that row.
    for (const SceneClass& sceneClass : SCENE_CLASSES)
        if (sceneClass.Named && name == CKClassIDToString(sceneClass.Id))
            return &sceneClass;
    return nullptr;
}

const SceneClass* FindSceneClass(CK_CLASSID cid)
{
    // The outer loop climbs the ancestors and the inner one scans the rows, so the nearest class
    // with a row wins; swapped, row order would decide.
    for (; cid > 0; cid = CKGetParentClassID(cid))
        for (const SceneClass& sceneClass : SCENE_CLASSES)
            if (sceneClass.Id == cid)
                return &sceneClass;
    return nullptr;
}

std::vector<const char*> SceneClassFields(const SceneClass& sceneClass)
{
    std::vector<const char*> own;
    // Unused places in the row are null and must not reach a caller that reads names.
    for (const char* field : sceneClass.Fields)
        if (field)
            own.push_back(field);
    std::vector<const char*> fields(std::begin(OBJECT_NAME_FIELDS), std::end(OBJECT_NAME_FIELDS));
    // A group gives name, class, members, active, attributes.
    if (CKIsChildClassOf(sceneClass.Id, CKCID_3DENTITY)) {
        fields.insert(fields.end(), std::begin(PLACEMENT_FIELDS), std::end(PLACEMENT_FIELDS));
        fields.insert(fields.end(), std::begin(OBJECT_STATE_FIELDS), std::end(OBJECT_STATE_FIELDS));
        fields.insert(fields.end(), own.begin(), own.end());
    } else {
        fields.insert(fields.end(), own.begin(), own.end());
        fields.insert(fields.end(), std::begin(OBJECT_STATE_FIELDS), std::end(OBJECT_STATE_FIELDS));
    }
    return fields;
}

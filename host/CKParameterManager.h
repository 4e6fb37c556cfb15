// The parameter manager: the registry of parameter types, by GUID and by type index. The
// types themselves (GUIDs, layouts, text syntax) are in CKParameterTypes.h.
#pragma once

#include "host/CKDefines.h"
#include "host/CKParameterTypes.h"

#include <memory>
#include <string>
#include <vector>

class CKContext;

class CKParameterManager {
public:
    explicit CKParameterManager(CKContext* context);

    // Type index of a GUID (what InsertInputParameter takes), or -1 when unknown.
    int ParameterGuidToType(CKGUID guid) const;
    // GUID of a type index; (0, 0) when out of range.
    CKGUID ParameterTypeToGuid(int type) const;
    // Null when the type is unknown. The pointer stays valid until the type is unregistered.
    CKParameterTypeDesc* GetParameterTypeDescription(CKGUID guid);
    CKParameterTypeDesc* GetParameterTypeDescription(int type);
    // Null when unknown. The name is the one `kinemora info` lists ("Vector", "3D Entity", ...).
    CKParameterTypeDesc* GetParameterTypeByName(const char* name);
    int GetParameterTypesCount() const { return static_cast<int>(Types.size()); }

    // Registers a type; a GUID already registered is refused (CKERR_INVALIDPARAMETER).
    CKERROR RegisterParameterType(const CKParameterTypeDesc& desc);
    // Removes a type. Parameters of that type keep their storage and report it as unknown.
    CKERROR UnRegisterParameterType(CKGUID guid);
    // A structure type whose members are named in a comma-separated list ("Mesh,Active?") and
    // typed by the GUIDs given, one per name.
    CKERROR RegisterNewStructure(CKGUID guid, const char* name, const char* memberNames,
                                 const std::vector<CKGUID>& memberTypes);

private:
    CKContext* Context;
    // Slots are never reused: a type index stays the same for the life of the context, and an
    // unregistered type leaves an empty slot. Descriptions live at fixed addresses, and an
    // unregistered one is retired, not freed, because parameters of that type still point to it.
    std::vector<std::unique_ptr<CKParameterTypeDesc>> Types;
    std::vector<std::unique_ptr<CKParameterTypeDesc>> Retired;
};

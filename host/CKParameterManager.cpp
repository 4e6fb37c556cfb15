// The parameter manager: registering and unregistering types, and finding them by GUID, index
// or name. The built-in types are the rows of CKParameterTypes.cpp.
#include "host/CKParameterManager.h"

#include "host/CKParameter.h"

// Keeps the parameter types in a vector whose positions are the type indices, filled first from
// the built-in table and then by later registrations. Lookups by GUID go through
// ParameterGuidToType, a linear search that registration also uses to refuse duplicates.
// Unregistering empties a slot, so code that walks the vector must test for null.
CKParameterManager::CKParameterManager(CKContext* context) : Context(context)
{
    for (const CKParameterTypeDesc& desc : CKBuiltInParameterTypes())
        RegisterParameterType(desc);
}

int CKParameterManager::ParameterGuidToType(CKGUID guid) const
{
    if (!guid.IsValid())
        return -1;
    for (size_t i = 0; i < Types.size(); ++i)
        if (Types[i] && Types[i]->Guid == guid)
            return static_cast<int>(i);
    return -1;
}

CKGUID CKParameterManager::ParameterTypeToGuid(int type) const
{
    return type >= 0 && type < static_cast<int>(Types.size()) && Types[type] ? Types[type]->Guid : CKGUID();
}

CKParameterTypeDesc* CKParameterManager::GetParameterTypeDescription(CKGUID guid)
{
    int type = ParameterGuidToType(guid);
    return type < 0 ? nullptr : Types[type].get();
}

CKParameterTypeDesc* CKParameterManager::GetParameterTypeDescription(int type)
{
    return type >= 0 && type < static_cast<int>(Types.size()) ? Types[type].get() : nullptr;
}

CKParameterTypeDesc* CKParameterManager::GetParameterTypeByName(const char* name)
{
    if (!name)
        return nullptr;
    // Registration does not compare names, so two types may share one; the lowest index wins.
    for (auto& type : Types)
        if (type && type->TypeName == name)
            return type.get();
    return nullptr;
}

CKERROR CKParameterManager::RegisterParameterType(const CKParameterTypeDesc& desc)
{
    // The size limit matches CKParameter's fixed value storage: 64 bytes is accepted, 65 refused.
    if (!desc.Guid.IsValid() || ParameterGuidToType(desc.Guid) >= 0 || desc.Size <= 0 ||
        desc.Size > CKParameter::MAX_DATA_SIZE)
        return CKERR_INVALIDPARAMETER;
    Types.push_back(std::make_unique<CKParameterTypeDesc>(desc));
    return CK_OK;
}

CKERROR CKParameterManager::UnRegisterParameterType(CKGUID guid)
{
    int type = ParameterGuidToType(guid);
    if (type < 0)
        return CKERR_NOTFOUND;
    Types[type]->Guid = CKGUID(); // parameters of this type now report no type
    // The move leaves the slot null, so the GUID has to be cleared before it. With three slots,
    // retiring index 1 leaves index 2 unchanged and the next registration gets 3.
    Retired.push_back(std::move(Types[type]));
    return CK_OK;
}

CKERROR CKParameterManager::RegisterNewStructure(CKGUID guid, const char* name, const char* memberNames,
                                                 const std::vector<CKGUID>& memberTypes)
{
    CKParameterTypeDesc desc;
    if (!CKMakeStructureType(guid, name, memberNames, memberTypes, desc))
        return CKERR_INVALIDPARAMETER;
    // Members must be registered before the structure, which also keeps a new structure from
    // containing itself.
    for (CKGUID member : memberTypes)
        if (ParameterGuidToType(member) < 0)
            return CKERR_INVALIDPARAMETERTYPE;
    return RegisterParameterType(desc);
}

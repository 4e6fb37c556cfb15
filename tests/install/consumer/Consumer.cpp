// Built against an installed Kinemora: a turned, scaled parent carries a child, and the module
// the package names loads and declares its behaviours. Prints what it found; exits 1 on any
// difference from what the host must give.
#include "host/CK3dEntity.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKPluginRecord.h"
#include "math/MkMatrix.h"

#include <cmath>
#include <cstdio>
#include <dlfcn.h>

#ifndef KINEMORA_MODULE
#define KINEMORA_MODULE "libkinemora.so"
#endif

int main(int argc, char** argv)
{
    const char* modulePath = argc > 1 ? argv[1] : KINEMORA_MODULE;
    CKContext context;
    CK3dEntity* parent = context.CreateObjectOfClass<CK3dEntity>("Parent");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("Child");
    parent->SetPosition(MkVector(1, 2, 3));
    parent->Rotate(MkVector(0, 1, 0), 1.5707963f);
    parent->SetScale(MkVector(2, 1, 1));
    child->SetParent(parent);
    child->SetPosition(MkVector(1, 0, 0), parent);
    MkVector world;
    child->GetPosition(&world);
    std::printf("child at %.3f %.3f %.3f\n", world.x, world.y, world.z);
    // One unit along the parent's X, scaled by 2 and turned a quarter about Y: (0, 0, -2) away.
    bool placed = std::fabs(world.x - 1) < 1e-4f && std::fabs(world.y - 2) < 1e-4f && std::fabs(world.z - 1) < 1e-4f;

    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::printf("cannot load %s: %s\n", modulePath, dlerror());
        return 1;
    }
    auto count = reinterpret_cast<CKGETPLUGININFOCOUNTFCT>(dlsym(module, "CKGetPluginInfoCount"));
    auto declare = reinterpret_cast<CKREGISTERBEHAVIORDECLARATIONSFCT>(dlsym(module, "RegisterBehaviorDeclarations"));
    if (!count || !declare) {
        std::printf("the module lacks its exports\n");
        return 1;
    }
    XObjectDeclarationArray declarations;
    declare(&declarations);
    std::printf("module: %d plug-ins, %d behaviours\n", count(), declarations.Size());
    bool loaded = count() == 2 && declarations.Size() == 34;
    for (CKObjectDeclaration* declaration : declarations)
        delete declaration;
    return placed && loaded ? 0 : 1;
}

// `kinemora info`: what a module declares, as a table or as JSON.
#pragma once

#include "host/CKDefines.h"

#include <string>

class CKContext;
class LoadedModule;

// Writes the plug-in records and every declaration with its prototype.
std::string DescribeModuleText(const LoadedModule& module, CKContext& context);
std::string DescribeModuleJson(const LoadedModule& module, CKContext& context);

// A GUID as `kinemora info` writes it: "0x3C936933,0x6A5B71C9".
std::string GuidText(CKGUID guid);
// The name of a parameter type as `kinemora info` lists it ("Vector", "3D Entity"), or
// "unknown type <GUID>" for a type the context does not know.
std::string ParameterTypeName(CKContext& context, CKGUID type);

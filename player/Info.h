// `kinemora info`: what a module declares, as a table or as JSON.
#pragma once

#include <string>

class CKContext;
class LoadedModule;

// Writes the plug-in records and every declaration with its prototype.
std::string DescribeModuleText(const LoadedModule& module, CKContext& context);
std::string DescribeModuleJson(const LoadedModule& module, CKContext& context);

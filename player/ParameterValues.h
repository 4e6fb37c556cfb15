// Parameter values written in a scene: a JSON string is read with the host's text syntax for
// the parameter's type; a number, bool, array or object is the raw value (a fraction, radians,
// milliseconds, a vector, matrix rows, a quaternion [x, y, z, w], a 2D curve's points); an
// object parameter takes an object's name.
#pragma once

#include "player/SceneJson.h"

#include <map>
#include <string>

class CKObject;
class CKParameter;
struct CKParameterTypeDesc;

// The scene's objects by name.
using SceneObjectNames = std::map<std::string, CKObject*>;

// Sets the parameter's value, or fails with the path and what the type expects. null is not a
// value: the caller decides what it means (for inputs: no source).
void SetParameterFromJson(const SceneReader& reader, CKParameter& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects);

// What a value of the type looks like in a scene, for messages ("[x, y, z] or \"1,2,3\"").
std::string DescribeTypeExamples(const CKParameterTypeDesc& type);

// The glTF library (Debian's libtinygltf-dev ships it as this one header) built into the player
// here rather than linked as Debian's shared library: the model importer's mesh decoder carries
// an older copy of the same library's symbols, and a program that loaded both could call one
// copy's functions on the other's objects. Images are neither read nor written: imports need
// no texels, and exported runs have no textures.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

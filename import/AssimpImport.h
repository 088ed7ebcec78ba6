// Models from other modellers (glTF, OBJ, FBX, COLLADA, 3DS, PLY, STL, DirectX .x), read by
// Assimp and turned into the same records the Metasequoia reader makes: one model per node
// that holds meshes, the node hierarchy as parents, the file's rest pose baked into the
// vertices and each node's origin as its part's pivot.
#pragma once

#include <string>
#include <string_view>

class CQuorvane;

struct ForeignImportSettings {
    // Faces meeting at less than this angle (degrees) are smoothed into each other. The value
    // the Metasequoia modeller gives every new object, so a part looks the same whichever
    // way it came in.
    float creaseAngle = 59.5f;
    // Scene units per metre of the file. The scene's unit is the centimetre (the COLLADA and
    // FBX writers declare it so); a file without units of its own is taken to be in metres.
    float unitsPerMetre = 100.0f;
};

// The extension by which a file is opened: the text after the last '.' that follows the last
// path separator, lower-cased; empty when there is none.
std::string OpenExtension(const std::string& path);
// Whether files with this extension (lower case, no dot) are read through this importer.
bool IsForeignModelExtension(std::string_view ext);
// The extensions for a file chooser's pattern list: "*.gltf;*.glb;...".
std::string ForeignModelPatterns();

// Merges the models and materials of the file into the scene, as a Metasequoia import does.
// On failure (a file Assimp cannot read, nothing with polygons in it, a broken mesh) returns
// false with the reason in *error and leaves the scene exactly as it was. Embedded texture
// images are written beside the model file (never over another file) so that the scene and
// a project saved from it can name them like any other texture.
bool ImportForeignModel(CQuorvane& scene, const std::string& path, const ForeignImportSettings& settings,
                        std::string* error);

// The interchange writers, one per file under export/. Each takes the scene it writes, the
// destination path and the options of its format (in this order), and returns true when the
// file was written, false when it could not be (the reason is in LastExportError()). The
// frames are expected to be derived already: the Save As path and the command line do that
// first.
#pragma once

#include <string>

class CQuorvane;

// DirectX text (.x), type index 5.
bool ExportX(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV, int speed,
             float scaleFactor);
// COLLADA 1.4.1 (.dae), type index 4.
bool ExportCollada(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV,
                   float scaleFactor);
// FBX 7.1 ASCII (.fbx), type index 11.
bool ExportFbx(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// Metasequoia animation (.mqa), type index 2.
bool ExportMqa(CQuorvane& scene, const std::string& path, int useUV, float scaleFactor);

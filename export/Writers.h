// The interchange writers, one per file under export/. Each takes the scene it writes, the
// destination path and the options of its format (in this order), and returns true when the
// file was written, false when it could not be (the reason is in LastExportError()). The
// frames are expected to be derived already: the Save As path and the command line do that
// first.
#pragma once

#include <string>
#include <string_view>

class CQuorvane;

// DirectX text (.x), type index 5.
// A model or animation name as a .x frame or set name can hold it: every character that would
// end the name (a blank, a control character, { } ; , " also as the second byte of a
// double-byte character) as '_', a leading '#' or "//" (a comment) with '_' first. Writers make
// it unique in the file; the export warning names each.
std::string XNameStandIn(std::string_view name);
bool ExportX(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV, int speed,
             float scaleFactor);
// COLLADA 1.4.1 (.dae), type index 4.
bool ExportCollada(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV,
                   float scaleFactor);
// FBX 7.1 ASCII (.fbx), type index 11.
bool ExportFbx(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// Metasequoia animation (.mqa), type index 2.
bool ExportMqa(CQuorvane& scene, const std::string& path, int useUV, float scaleFactor);
// i-appli figure (.bac) and, for keyType 0 with at least one model, its motion file (.tra),
// type index 6.
bool ExportBac(CQuorvane& scene, const std::string& path, int keyType, float scaleFactor);
// The motion file's path for a figure path: the extension of its last component replaced by
// ".tra", or ".tra" appended when that component has none.
std::string MotionFilePath(const std::string& figurePath);
// ActionScript 3 model class for the Flash engine (.as), type index 3; flashTarget 0 Flash
// CS4, 1 Flex SDK.
bool ExportActionScript(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor,
                        int flashTarget);
// TRBA bone animation (.trba), type index 12.
bool ExportTrba(CQuorvane& scene, const std::string& path, int useUV, float scaleFactor);
// WebGL JavaScript model class (.js), type index 8.
bool ExportWebGL(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// WebGPU JavaScript model class (.js), type index 13.
bool ExportWebGPU(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// Java source for the Kinesto3D engine (.java), type index 7.
bool ExportJava(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// Java source for the Marevo3D engine (.java), type index 10.
bool ExportMarevo3D(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
// Stage3D ActionScript model class (.as), type index 9; flashTarget 0 Flash CS4, 1 Flex SDK.
bool ExportStage3D(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor,
                   int flashTarget);
// glTF 2.0 as JSON with a .bin buffer and the textures beside it (.gltf), type index 14, and
// as one binary file with the textures inside (.glb), type index 15. keyType 2 writes the
// figure at rest without animations; useUV 0 leaves out texture coordinates and textures.
bool ExportGltf(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);
bool ExportGlb(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor);

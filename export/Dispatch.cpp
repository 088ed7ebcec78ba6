/*
 * Holds the fixed list of export types, finds entries by type index or command-line name, and
 * routes a save to the writer for a type index with the options that format takes. Callers look up
 * a format, run PrepareForExport, then call CallExportWriter, which clears the shared error and
 * warning text before the writer runs and maps its boolean result to a status.
 */
#include "export/Dispatch.h"

#include <array>

#include "export/Writers.h"
#include "scene/Scene.h"

namespace {

// Fourteen entries with type indices 2 to 15, each appearing once; two entries can share an
// extension, so only the index or the name tells them apart.
constexpr std::array<ExportFormat, 14> kFormats = {{
    {2, "mqa", "mqa", "Metasequoia Animation file(*.mqa)", 61225, "Export to MQA Format", 61226,
     "Failed to export to MQA file"},
    {3, "as", "as", "ActionScript file(*.as)", 147, "ActionScriptフォーマットで保存", 148,
     "ActionScriptファイルへの書き出しに失敗しました。"},
    {4, "dae", "dae", "Collada file(*.dae)", 140, "Export to COLLADA Format", 141, "Failed to export to dae file"},
    {5, "x", "x", "DirectX file(*.x)", 61209, "Export to X Format", 61210, "Failed to export to X file"},
    {6, "bac", "bac", "i-appli file(*.bac)", 145, "Bacフォーマットで保存", 146, "Bacファイルへの書き出しに失敗しました。"},
    {7, "java", "java", "Java file(*.java)", 149, "Export to Java Format", 150, "Failed to export Java file"},
    {8, "js", "js", "WebGL file(*.js)", 151, "Export to WebGL JS Format", 152, "Failed to export to JS file"},
    {9, "stage3d", "as", "Stage3D file(*.as)", 61227, "Export to Molehill AS Format", 154,
     "Failed to export to Molehill AS file"},
    {10, "marevo3d", "java", "Marevo3D file(*.java)", 155, "Export to Marevo3D java Format", 156,
     "Failed to export to Marevo3D java File"},
    {11, "fbx", "fbx", "FBX file(*.fbx)", 157, "FBXフォーマットで保存", 158, "FBXファイルへの書き出しに失敗しました。"},
    {12, "trba", "trba", "TarvioBoneAnimation file(*.trba)", 159, "Export to TRBA Format", 160,
     "Failed to export to TRBA file"},
    {13, "webgpu", "js", "WebGPU file(*.js)", 161, "Export to WebGPU JavaScript Format", 162,
     "Failed to export WebGPU JavaScript file"},
    // After the original list, so that 1..13 keep their meaning.
    {14, "gltf", "gltf", "glTF file(*.gltf)", 163, "Export to glTF Format", 164, "Failed to export to glTF file"},
    {15, "glb", "glb", "glTF binary file(*.glb)", 165, "Export to glTF Binary Format", 166,
     "Failed to export to glTF binary file"},
}};

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const ExportFormat> ExportFormats() { return kFormats; }

const ExportFormat* FindExportFormat(int typeIndex) {
    for (const ExportFormat& f : kFormats)
        if (f.typeIndex == typeIndex) return &f;
    return nullptr;
}

// Matches the name exactly, not the extension: "stage3d" finds type 9 and "as" finds type 3.
const ExportFormat* FindExportFormatByName(std::string_view name) {
    for (const ExportFormat& f : kFormats)
        if (name == f.name) return &f;
    return nullptr;
}

// Frames are always re-derived; corner normals are computed here only when the scene has no
// device.
void PrepareForExport(CQuorvane& scene) {
    scene.DeriveAll();
    if (!scene.device)
        for (CModel& m : scene.models) m.ComputeCornerNormals();
}

// Every type in the format list has its writer in this build.
bool ExportWriterAvailable(int typeIndex) { return FindExportFormat(typeIndex) != nullptr; }

// Clearing the error and warning first keeps a message from an earlier export from being taken for
// this one's; a type listed in the table but missing from the switch would still return
// kNotAvailable through the default.
ExportStatus CallExportWriter(CQuorvane& scene, int typeIndex, const std::string& path, const ExportOptions& o) {
    if (!ExportWriterAvailable(typeIndex)) return ExportStatus::kNotAvailable;
    SetExportError("");
    SetExportWarning("");
    bool ok = false;
    switch (typeIndex) {
        case 2: ok = ExportMqa(scene, path, o.useUV, o.scaleFactor); break;
        case 3:
            // Only these two writers take the flash target, passed as an int.
            ok = ExportActionScript(scene, path, o.keyType, o.useUV, o.scaleFactor, static_cast<int>(o.flashTarget));
            break;
        case 4: ok = ExportCollada(scene, path, o.keyType, o.textureQuality, o.useUV, o.scaleFactor); break;
        case 5: ok = ExportX(scene, path, o.keyType, o.textureQuality, o.useUV, o.speed, o.scaleFactor); break;
        case 6: ok = ExportBac(scene, path, o.keyType, o.scaleFactor); break;
        case 7: ok = ExportJava(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 8: ok = ExportWebGL(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 9:
            ok = ExportStage3D(scene, path, o.keyType, o.useUV, o.scaleFactor, static_cast<int>(o.flashTarget));
            break;
        case 10: ok = ExportMarevo3D(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 11: ok = ExportFbx(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 12: ok = ExportTrba(scene, path, o.useUV, o.scaleFactor); break;
        case 13: ok = ExportWebGPU(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 14: ok = ExportGltf(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        case 15: ok = ExportGlb(scene, path, o.keyType, o.useUV, o.scaleFactor); break;
        default: return ExportStatus::kNotAvailable;
    }
    return ok ? ExportStatus::kWritten : ExportStatus::kFailed;
}

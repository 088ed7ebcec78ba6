// The scene: models, materials, animation names, the camera record, the traversal list and the
// history, together with the application-wide values (current frame, frame rate, ...). The
// program keeps exactly one (theScene); tests make their own.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/Host.h"
#include "scene/Math.h"
#include "scene/Model.h"
#include "scene/Records.h"

struct TraversalEntry {
    int32_t op;     // 0 begin, 1 enter, 2 leave, 3 end
    int32_t model;
    bool operator==(const TraversalEntry& o) const { return op == o.op && model == o.model; }
};

enum TraversalOp : int32_t { kOpBegin = 0, kOpEnter = 1, kOpLeave = 2, kOpEnd = 3 };

inline constexpr uint32_t RGBColor(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

class CQuorvane : public CObject {
    DARUDU_DECLARE_SERIAL(CQuorvane)
public:
    CQuorvane();
    ~CQuorvane() override;
    // The project file. Loading reads into a fresh scene first and takes it over only when the
    // whole file was read, so a failed read leaves this scene as it was (and throws
    // CArchiveException with the reason).
    void Serialize(CArchive& ar) override;

    // --- application state (one copy per program) ---
    int currentFrame = 0;
    int lastFrame = 60;
    int previousLastFrame = 60;
    float framesPerSecond = 30.0f;
    int playing = 0;
    int currentAnimation = 0;
    int animationCount = 1;

    // --- scene fields ---
    float version = 2.7f;
    std::string interfaceLanguage = "Japanese";
    std::vector<CAnimation> camera;
    std::vector<CMaterial> materials;
    std::vector<TraversalEntry> traversalList;
    std::vector<CModel> models;
    std::vector<CAnimation> clipboard;
    std::vector<std::string> animationNames;
    int selectedModel = kNoModel;
    int selectedMaterial = -1;
    int modelIdCounter = 5;
    int materialIdCounter = 0;
    int smoothShading = 1;
    float fieldOfView = 20.0f;
    int axisEnabled[3] = {1, 1, 1};
    int pickedHandle = -1;
    int aimCamera = 0;
    CVector target;
    int transformMode = 0;
    int hermite = 1;
    uint32_t backgroundColor = RGBColor(30, 65, 90);
    MatrixStack transformStack;

    // Undo and redo stacks: five parallel lists each.
    std::vector<std::string> undoNames, redoNames;
    std::vector<int> undoParents, redoParents;
    std::vector<int> undoFrames, redoFrames;
    std::vector<CAnimation> undoPoses, redoPoses;
    std::vector<int> undoAnimations, redoAnimations;

    // Texture files already reported missing since the document was opened; a reload of all
    // textures does not report them again.
    std::set<std::string> reportedMissingTextures;

    // Who shows messages and knows the program's folder; never null.
    CHost* host;
    // The 3D device, when a renderer is attached; null otherwise.
    CRenderDevice* device = nullptr;

    // --- scene operations ---
    void Reset();
    void ResetCamera();
    void ReleaseRenderResources();
    void EnsureDefaultAnimation();
    bool SelectedModelIsValid() const;
    void ClearHistory(bool resetFrame);

    // Model list (hierarchy links and names).
    void RefreshParentNames();
    void ResolveParents();
    void MakeNamesUnique();
    bool ModelNameTaken(const std::string& name) const;
    bool MaterialNameTaken(const std::string& name) const;
    void DeleteSelectedModel();
    bool IsValidModel(int index) const { return index >= 0 && index < static_cast<int>(models.size()); }

    // Tracks and interpolation.
    void ConformTracks(CModel& model, int from);
    int FrameCount(int modelIndex, int animation) const;
    void DeriveLinear(CModel& model);
    void DeriveHermite(CModel& model);
    void DeriveAll();
    CVector CurrentPosition() const;
    CVector CurrentRotation() const;
    CVector CurrentScale() const;
    // The selected model's record at the current frame and animation, or null when there is
    // none or its track is too short to hold that frame.
    const CAnimation* CurrentRecord() const;

    // Traversal list and tree flags.
    void BuildTraversal();
    // The models in tree order (depth-first pre-order from the top-level models).
    std::vector<int> TreeOrder();

    // Textures.
    void ReloadAllTextures();
};

// Frame record operations that touch a track only inside its bounds.
const CAnimation* RecordAt(const CModel& model, int animation, int frame);
CAnimation* RecordAt(CModel& model, int animation, int frame);

// Pose matrices.
Matrix4 RotationMatrix(const CVector& degrees);
Matrix4 MirroredRotationMatrix(const CVector& degrees);
Matrix4 LocalMatrix(CAnimation& record, const CVector& pivot, float s);
Matrix4 LocalMatrixFlipYZ(CAnimation& record, float s);
Matrix4 LocalMatrixMirrorX(CAnimation& record, float s);
Matrix4 PivotMatrixFlipYZ(CModel& model, float s);
Matrix4 PivotMatrixMirrorX(CModel& model, float s);
Matrix4 RotationTranslationMatrix(const CAnimation& record, float s);

// The world matrix of every model at (animation, frame), walking the traversal list with the
// scene's matrix stack; `visited[m]` tells whether model m was reached. Records missing from
// a short track count as the reset pose.
void WorldMatrices(CQuorvane& scene, int animation, int frame, std::vector<Matrix4>& world,
                   std::vector<char>& visited);

// The program's one scene.
CQuorvane& TheScene();

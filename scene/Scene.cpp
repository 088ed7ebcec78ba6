/*
 * Holds the one shared scene and resets it to a default camera, animation and counters. It keeps
 * model parent links consistent in both directions. RefreshParentNames makes the stored names
 * follow the indices, and ResolveParents makes the indices follow the names, so a change to the
 * model list refreshes before it and resolves after it. Each model has one track of frame records
 * per animation. Records flagged as keys are kept, and DeriveTrack recomputes the frames between
 * them, either linearly or along Hermite curves, as the hermite field selects.
 */
#include "scene/Scene.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "scene/Archive.h"
#include "scene/Text.h"

DARUDU_IMPLEMENT_SERIAL(CQuorvane)

namespace {
// A function-local static built on first use, so every scene constructed without another host
// shares this one.
CSilentHost& DefaultHost() {
    static CSilentHost host;
    return host;
}
}  // namespace

// Follows the /proc/self/exe link to the running program and returns its folder with a trailing
// slash. When the link cannot be read or holds no slash, it returns "./". readlink does not
// terminate the text, so the string is built from the length n.
std::string ExecutableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string CSilentHost::ProgramFolder() { return ExecutableFolder(); }

// One scene for the whole program, created on the first call.
CQuorvane& TheScene() {
    static CQuorvane scene;
    return scene;
}

CQuorvane::CQuorvane() : host(&DefaultHost()) { Reset(); }
CQuorvane::~CQuorvane() = default;

// ---------------------------------------------------------------------------------------------
// Reset and state

void CQuorvane::Reset() {
    // Models are cleared before EnsureDefaultAnimation runs, so its early return never fires here
    // and the scene always gets the single default animation.
    materials.clear();
    models.clear();
    traversalList.clear();
    ClearHistory(true);
    ResetCamera();
    EnsureDefaultAnimation();
    fieldOfView = 20.0f;
    smoothShading = 1;
    modelIdCounter = 5;
    materialIdCounter = 0;
    pickedHandle = -1;
    backgroundColor = RGBColor(30, 65, 90);
    aimCamera = 0;
    target = CVector();
    hermite = 1;
    reportedMissingTextures.clear();
    decodedTextures.clear();
}

void CQuorvane::ResetCamera() {
    // Leaves exactly one camera record: an empty list gets one, and resize drops any extra. The
    // kept record's key flag is not touched.
    if (camera.empty()) camera.emplace_back();
    camera.resize(1);
    CAnimation& c = camera[0];
    c.rotation = CVector(20, 10, 0);
    c.position = CVector(0, 0, -1500);
    c.scale = CVector(1, 1, 1);
}

// Only the references held here are dropped; a resource lives on while any copy of a record still
// holds it.
void CQuorvane::ReleaseRenderResources() {
    for (CModel& m : models) m.vertexBuffer.reset();
    for (CMaterial& m : materials) {
        m.textureHandle.reset();
        m.image.reset();
    }
}

// Does nothing while any model exists. Otherwise the scene falls back to one animation named
// Animation_0, selected, with animationCount 1.
void CQuorvane::EnsureDefaultAnimation() {
    if (!models.empty()) return;
    animationNames.assign(1, "Animation_0");
    currentAnimation = 0;
    animationCount = 1;
}

bool CQuorvane::SelectedModelIsValid() const { return IsValidModel(selectedModel); }

// ---------------------------------------------------------------------------------------------
// Hierarchy links and names

void CQuorvane::RefreshParentNames() {
    // A valid parent index copies that model's current name. A non-negative index past the list is
    // cleared, and the model becomes top-level.
    for (CModel& m : models) {
        if (m.parentIndex >= 0 && IsValidModel(m.parentIndex)) {
            m.parentName = models[m.parentIndex].name;
        } else {
            // A link that points past the list cannot be followed; the model is top-level.
            if (m.parentIndex >= 0) m.parentIndex = kNoModel;
            m.parentName = kNoParentName;
        }
    }
}

// Finds each parent again by the MbsFold form of its stored name after the list has changed. A
// name that is no longer present makes the model top-level. The selection is cleared because
// indices may have shifted.
void CQuorvane::ResolveParents() {
    selectedModel = kNoModel;
    std::unordered_map<std::string, int> first;
    // Filled from the last model to the first, so a name held twice maps to the earliest index.
    for (int i = static_cast<int>(models.size()) - 1; i >= 0; --i) first[MbsFold(models[i].name)] = i;
    for (CModel& m : models) {
        if (m.parentIndex < 0) continue;
        auto it = first.find(MbsFold(m.parentName));
        if (it != first.end()) {
            m.parentIndex = it->second;
            m.parentName = models[it->second].name;
        } else {
            m.parentIndex = kNoModel;
            m.parentName = kNoParentName;
        }
    }
}

namespace {

// Gives clashing names a "_n" suffix, walking from the last entry to the first so that the
// earliest holder of a name keeps it: each entry takes the first free "_2", "_3", ... of its name.
// A name once held stays held for the rest of the walk (an entry gives up its name only while
// another entry still holds it), so the candidates found taken for one name never need trying
// again: the next number to try is remembered per name, and the walk stays linear however many
// entries share a name.
template <class List>
void UniqueNames(List& list) {
    std::unordered_map<std::string, int> taken;  // folded name -> how many entries hold it
    for (auto& e : list) ++taken[MbsFold(e.name)];
    // Keyed by the folded name with the separator, which is how the candidates fold (a trailing
    // lead byte takes the '_' into its character).
    std::unordered_map<std::string, int> nextNumber;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        auto& e = list[i];
        std::string key = MbsFold(e.name);
        // The entry's own count is removed first, so the test sees only the others. For A, B, A:
        // the last A sees 1 and becomes A_2, while the first A sees 0 and keeps its name, giving
        // A, B, A_2.
        if (--taken[key] > 0) {  // compared with the other entries only
            const std::string base = e.name;
            const std::string stem = MbsFold(base + "_");
            // try_emplace starts each name's numbers at 2. The reference carries the count on, so
            // a third A tries A_3 without testing A_2 again.
            int& n = nextNumber.try_emplace(stem, 2).first->second;
            do {
                key = stem + std::to_string(n);
                e.name = base + "_" + std::to_string(n);
                ++n;
            } while (taken[key] > 0);
        }
        // The final name, kept or new, is counted as held, so entries still to come (earlier in
        // the list) cannot take it.
        ++taken[key];
    }
}

}  // namespace

// Models and materials are made unique separately. Parent names are then copied again from the
// indices, because a renamed parent leaves its children holding the old name.
void CQuorvane::MakeNamesUnique() {
    UniqueNames(models);
    UniqueNames(materials);
    RefreshParentNames();
}

// The selected model is skipped, so its own current name never counts as a clash.
bool CQuorvane::ModelNameTaken(const std::string& name) const {
    for (int i = 0; i < static_cast<int>(models.size()); ++i)
        if (i != selectedModel && MbsIEqual(models[i].name, name)) return true;
    return false;
}

bool CQuorvane::MaterialNameTaken(const std::string& name) const {
    for (int i = 0; i < static_cast<int>(materials.size()); ++i)
        if (i != selectedMaterial && MbsIEqual(materials[i].name, name)) return true;
    return false;
}

void CQuorvane::DeleteSelectedModel() {
    if (!SelectedModelIsValid()) return;
    EditStep step(*this, kStepDeleteModel);
    // Names are refreshed before the erase so that ResolveParents can relink the remaining models
    // by name. Children of the deleted model become top-level unless another model still holds
    // that name.
    RefreshParentNames();
    CModel& m = models[selectedModel];
    m.vertexBuffer.reset();
    m.vertices.clear();
    m.faces.clear();
    m.tracks.clear();
    models.erase(models.begin() + selectedModel);
    ResolveParents();
    selectedModel = kNoModel;
    // When the last model goes, the animation list returns to the single default.
    if (models.empty()) EnsureDefaultAnimation();
    step.Commit(true);
}

// ---------------------------------------------------------------------------------------------
// Tracks

const CAnimation* RecordAt(const CModel& model, int animation, int frame) {
    // Returns null for any animation or frame outside the model's tracks, so callers need no
    // bounds check of their own.
    if (animation < 0 || animation >= static_cast<int>(model.tracks.size())) return nullptr;
    const Track& t = model.tracks[animation];
    if (frame < 0 || frame >= static_cast<int>(t.size())) return nullptr;
    return &t[frame];
}

CAnimation* RecordAt(CModel& model, int animation, int frame) {
    // Calls the const lookup and removes const from the result; the model passed in is not const.
    return const_cast<CAnimation*>(RecordAt(static_cast<const CModel&>(model), animation, frame));
}

void CQuorvane::ConformTracks(CModel& model, int from) {
    // Every animation gets a track, but only the current one is rebuilt. It gets lastFrame + 1
    // records, those from `from` on are reset to the rest pose, and frame 0 becomes a key. With
    // lastFrame 60 and from 10, frames 10 to 60 are reset and frames 0 to 9 keep their poses.
    model.tracks.resize(static_cast<size_t>(std::max(animationCount, 0)));
    const int c = currentAnimation;
    if (c < 0 || c >= static_cast<int>(model.tracks.size()) || lastFrame < 0) return;
    Track& t = model.tracks[c];
    t.resize(static_cast<size_t>(lastFrame) + 1);
    for (int f = std::max(from, 0); f <= lastFrame; ++f) t[f].Reset();
    t[0].key = 1;
}

int CQuorvane::FrameCount(int modelIndex, int animation) const {
    // An index outside the model list also gives the default of 61 frames.
    if (modelIndex < 0 || modelIndex >= static_cast<int>(models.size())) return 61;
    const CModel& m = models[modelIndex];
    // A missing or empty track behaves like a fresh scene's 61 frames, so the last frame never
    // falls below 0; the conform step then gives the track that length.
    if (animation < 0 || animation >= static_cast<int>(m.tracks.size()) || m.tracks[animation].empty()) return 61;
    return static_cast<int>(m.tracks[animation].size());
}

namespace {

// Treats the pose as nine numbers: 0 to 2 are position, 3 to 5 rotation and 6 to 8 scale, each in
// x, y, z order. For example, i = 7 is scale.y.
float* Component(CAnimation& r, int i) {
    CVector* v = i < 3 ? &r.position : (i < 6 ? &r.rotation : &r.scale);
    switch (i % 3) {
        case 0: return &v->x;
        case 1: return &v->y;
        default: return &v->z;
    }
}

// A snapshot of one record's nine values, so interpolation keeps reading the key poses while the
// frames between them are overwritten.
struct Pose9 {
    float v[9];
    explicit Pose9(CAnimation& r) {
        for (int i = 0; i < 9; ++i) v[i] = *Component(r, i);
    }
};

void CopyComponents(CAnimation& to, const Pose9& from) {
    for (int i = 0; i < 9; ++i) *Component(to, i) = from.v[i];
}

// Counts only key == 1 as a key, and starts from frame 0 whatever its flag. A frame f between keys
// c and j gets B - (B - A)(j - f)/(j - c). With 0 at frame 0 and 8 at frame 4, frame 1 gets 8 -
// 8·3/4 = 2. Frames after the last key copy its pose.
void DeriveLinearTrack(Track& t) {
    const int n = static_cast<int>(t.size());
    if (n < 2) return;
    int c = 0;
    for (int j = 1; j < n; ++j) {
        if (t[j].key != 1) continue;
        const Pose9 A(t[c]), B(t[j]);
        const float span = static_cast<float>(j - c);
        for (int f = c + 1; f < j; ++f) {
            const float dist = static_cast<float>(j - f);
            for (int i = 0; i < 9; ++i) *Component(t[f], i) = B.v[i] - ((B.v[i] - A.v[i]) * dist) / span;
        }
        c = j;
    }
    const Pose9 last(t[c]);
    for (int f = c + 1; f < n; ++f) CopyComponents(t[f], last);
}

// Returns the first frame after `after` with any nonzero key, or -1 when there is none.
int NextKey(const Track& t, int after) {
    for (int f = after + 1; f < static_cast<int>(t.size()); ++f)
        if (t[f].key != 0) return f;
    return -1;
}

// Counts any nonzero key as a key. Each pair of consecutive keys is filled along a Hermite curve,
// and frames before the first key are left untouched.
void DeriveHermiteTrack(Track& t) {
    const int n = static_cast<int>(t.size());
    if (n < 2) return;
    int p = -1;
    for (int f = n - 1; f >= 0; --f)
        if (t[f].key != 0) {
            p = f;
            break;
        }
    if (p < 0) return;
    // The previous key of the first segment starts as the last key of the track, so the first
    // tangent wraps around.
    Pose9 P(t[p]);
    int lastKey = p;
    for (int d = 0; d < n; ++d) {
        if (t[d].key == 0) continue;
        const Pose9 Q(t[d]);
        const int k = NextKey(t, d);
        if (k < 0) {
            lastKey = d;
            continue;
        }
        const Pose9 K(t[k]);
        const int r = NextKey(t, k);
        // With no key after k, frame 0 serves as the following pose.
        const Pose9 R(t[r < 0 ? 0 : r]);
        const float span = static_cast<float>(k - d);
        for (int s = 0; s <= k - d; ++s) {
            const float tt = static_cast<float>(s) / span;
            const float t2 = tt * tt;
            const float t3 = t2 * tt;
            // At s = 0 only h00 is 1, and at s = span only h01 is 1, so each segment starts and
            // ends exactly on its two keys.
            const float h00 = ((t3 + t3) - t2 * 3.0f) + 1.0f;
            const float h10 = (t3 - (t2 + t2)) + tt;
            const float h01 = t2 * 3.0f - (t3 + t3);
            const float h11 = t3 - t2;
            CAnimation& out = t[d + s];
            for (int i = 0; i < 9; ++i) {
                const float q = Q.v[i], kk = K.v[i];
                // Simplifies to m0 = (K - P)/2 and m1 = (R - Q)/2. With P = 0, Q = 0, K = 10 and R
                // = 20, the midpoint is 0.125·5 + 0.5·10 - 0.125·10 = 4.375.
                const float m0 = (((q - P.v[i]) + kk) - q) * 0.5f;
                const float m1 = (((kk - q) + R.v[i]) - kk) * 0.5f;
                *Component(out, i) = ((m0 * h10 + h00 * q) + m1 * h11) + h01 * kk;
            }
        }
        P = Q;
    }
    // Frames after the final key hold its pose.
    if (lastKey != n - 1) {
        const Pose9 last(t[lastKey]);
        for (int f = lastKey + 1; f < n; ++f) CopyComponents(t[f], last);
    }
}

}  // namespace

void DeriveTrack(Track& track, bool hermite) {
    if (hermite)
        DeriveHermiteTrack(track);
    else
        DeriveLinearTrack(track);
}

void CQuorvane::DeriveLinear(CModel& model) {
    for (Track& t : model.tracks) DeriveLinearTrack(t);
}

void CQuorvane::DeriveHermite(CModel& model) {
    for (Track& t : model.tracks) DeriveHermiteTrack(t);
}

// Applies the scene's hermite flag to every track of every model; Reset sets the flag to 1.
void CQuorvane::DeriveAll() {
    for (CModel& m : models) {
        if (hermite)
            DeriveHermite(m);
        else
            DeriveLinear(m);
    }
}

// Returns null when nothing valid is selected, or when the current animation or frame lies outside
// the selected model's tracks.
const CAnimation* CQuorvane::CurrentRecord() const {
    if (!SelectedModelIsValid()) return nullptr;
    return RecordAt(models[selectedModel], currentAnimation, currentFrame);
}

CVector CQuorvane::CurrentPosition() const {
    // With a selected model but no record at the current frame, the result is the zero vector
    // rather than the camera's.
    if (!SelectedModelIsValid()) return camera.empty() ? CVector() : camera[0].position;
    const CAnimation* r = CurrentRecord();
    return r ? r->position : CVector();
}

CVector CQuorvane::CurrentRotation() const {
    if (!SelectedModelIsValid()) return camera.empty() ? CVector() : camera[0].rotation;
    const CAnimation* r = CurrentRecord();
    return r ? r->rotation : CVector();
}

CVector CQuorvane::CurrentScale() const {
    // Without a selection the camera stands in, and its position is what is shown.
    if (!SelectedModelIsValid()) return camera.empty() ? CVector() : camera[0].position;
    const CAnimation* r = CurrentRecord();
    // With a selected model but no record at the current frame, the rest scale (1, 1, 1) is
    // returned.
    return r ? r->scale : CVector(1, 1, 1);
}

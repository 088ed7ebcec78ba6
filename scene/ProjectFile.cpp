// The project file: the scene's fields and records in a fixed order, no header or tags.
#include <fstream>
#include <iterator>

#include "scene/Archive.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

void CQuorvane::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        version = 2.7f;
        ar.WriteFloat(version);
        ar.WriteCount(static_cast<uint32_t>(models.size()));
        ar.WriteCount(static_cast<uint32_t>(camera.size()));
        ar.WriteCount(static_cast<uint32_t>(materials.size()));
        ar.WriteCount(static_cast<uint32_t>(animationNames.size()));
        for (const std::string& n : animationNames) ar.WriteString(n);
        ar.WriteInt(modelIdCounter);
        ar.WriteInt(materialIdCounter);
        ar.WriteFloat(framesPerSecond);
        ar.WriteInt(smoothShading);
        for (CModel& m : models) m.Serialize(ar);
        for (CAnimation& c : camera) c.Serialize(ar);
        for (CMaterial& m : materials) m.Serialize(ar);
        return;
    }

    // Everything is read aside first and taken over only once the whole file has been read, so
    // a damaged file leaves the open scene untouched.
    const float fileVersion = ar.ReadFloat();
    // Minimum record sizes: a model 42 bytes, a camera record 40, a material 44, a name 1.
    const uint32_t nm = ar.ReadCountOf(42, "models");
    const uint32_t nc = ar.ReadCountOf(40, "camera records");
    const uint32_t nt = ar.ReadCountOf(44, "materials");
    const uint32_t na = ar.ReadCountOf(1, "animation names");
    std::vector<std::string> names(na);
    for (std::string& n : names) n = ar.ReadString();
    const int modelCounter = ar.ReadInt();
    const int materialCounter = ar.ReadInt();
    const float fps = ar.ReadFloat();
    const int smooth = ar.ReadInt();
    std::vector<CModel> newModels(nm);
    for (CModel& m : newModels) m.Serialize(ar);
    // Opening fits every model's current track to the first model's length. A crafted file can
    // store one long track and many models without tracks; refuse what would grow far past any
    // real project instead of exhausting memory.
    if (!newModels.empty()) {
        const auto& first = newModels[0].tracks;
        const uint64_t frames = (first.empty() || first[0].empty()) ? 61 : first[0].size();
        if (frames * newModels.size() > static_cast<uint64_t>(kMaxEditFrameRecords))
            throw CArchiveException("the file asks for " + std::to_string(frames) + " frames in each of " +
                                    std::to_string(newModels.size()) + " models, more than can be held");
    }
    std::vector<CAnimation> newCamera(nc);
    for (CAnimation& c : newCamera) c.Serialize(ar);
    std::vector<CMaterial> newMaterials(nt);
    for (CMaterial& m : newMaterials) m.Serialize(ar);

    version = fileVersion;
    models = std::move(newModels);
    camera = std::move(newCamera);
    // Materials that stay are overwritten field by field; their renderer references are
    // released by the open step right after this read, before the textures are loaded again.
    materials.resize(nt);
    for (uint32_t i = 0; i < nt; ++i) {
        CMaterial& m = materials[i];
        const CMaterial& r = newMaterials[i];
        m.id = r.id;
        m.name = r.name;
        m.r = r.r;
        m.g = r.g;
        m.b = r.b;
        m.a = r.a;
        m.diffuse = r.diffuse;
        m.ambient = r.ambient;
        m.emissive = r.emissive;
        m.specular = r.specular;
        m.power = r.power;
        m.texture = r.texture;
        m.alphaPlane = r.alphaPlane;
        m.bump = r.bump;
    }
    animationNames = std::move(names);
    modelIdCounter = modelCounter;
    materialIdCounter = materialCounter;
    framesPerSecond = fps;
    smoothShading = smooth;
}

std::string ProjectBytes(CQuorvane& scene) {
    CArchive ar;
    scene.Serialize(ar);
    return ar.Buffer();
}

bool ReadProjectBytes(CQuorvane& scene, const std::string& bytes, std::string* error, const ReadProgress& progress) {
    try {
        CArchive ar(bytes.data(), bytes.size());
        const int64_t total = static_cast<int64_t>(bytes.size());
        if (progress)
            ar.SetProgress([&](size_t at) { return progress(static_cast<int64_t>(at), total); }, kReadProgressBlock);
        scene.Serialize(ar);
        return true;
    } catch (const CArchiveException& e) {
        if (error) *error = e.what();
    } catch (const std::bad_alloc&) {
        if (error) *error = "not enough memory to read the file";
    }
    return false;
}

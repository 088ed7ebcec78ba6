// The small value records every model is built from: vectors, texture coordinates,
// adjacency/normal records, faces and materials, plus the frame record of a track.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/InlineVector.h"
#include "scene/Math.h"
#include "scene/Serial.h"

class CArchive;

// The vector and face records exist by the million in a large model, so they are kept as
// plain values without a virtual table; they still read and write themselves through an
// archive. The scene classes that exist a few at a time derive from CObject.
struct CVector {
    float x = 0, y = 0, z = 0;

    CVector() = default;
    CVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const CVector& o) const { return x == o.x && y == o.y && z == o.z; }

    // Unit length; a zero vector becomes (0, 1, 0). In line: a large model normalizes millions
    // of face and corner normals, and a call in each keeps them from overlapping.
    void Normalize() {
        const float len = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
        if (len != 0.0f) {
            const float inv = 1.0f / len;
            x *= inv;
            y *= inv;
            z *= inv;
        } else {
            x = 0;
            y = 1;
            z = 0;
        }
    }
    void Serialize(CArchive& ar);
};

struct CUV {
    float u = 0, v = 0;
    bool operator==(const CUV& o) const { return u == o.u && v == o.v; }
    void Serialize(CArchive& ar);
};

// Which faces use a vertex (one record per vertex of a model) and the normal that results. The
// face numbers themselves live in one pool per model (CModel::VertexFaces): a model of a million
// faces would otherwise carry millions of tiny lists.
struct CVertex {
    CVector normal;
    uint32_t first = 0;  // where the face numbers start in the model's pool
    uint32_t count = 0;  // how many there are
};

// One corner of a face: which faces are smoothed into it (CModel::CornerFaces) and the normal
// that results. A large model has millions, so the list is one number: 16 bytes a corner.
struct CCorner {
    CVector normal;
    uint32_t list = 0;  // see CModel::CornerFaces
};

struct CFace {
    // Provided, so that a value-initialised face (faces.emplace_back()) is not first cleared
    // byte by byte: every member has its own initialiser. Reading a large model makes millions.
    CFace() {}

    int material = 0;
    CVector normal{0, 0, 1};
    InlineVector<int, 4> indices;
    InlineVector<CUV, 4> uvs;
    InlineVector<CCorner, 4> corners;

    // Texture coordinate of corner k; a corner without an entry uses (0, 0).
    CUV UVAt(size_t k) const { return k < uvs.size() ? uvs[k] : CUV{}; }
    void Serialize(CArchive& ar);
};

// Something the renderer made (a vertex buffer, a device texture). The scene holds references
// and releases them all explicitly; copies of a record share them.
class RenderResource {
public:
    virtual ~RenderResource() = default;
};
using RenderRef = std::shared_ptr<RenderResource>;

// A decoded texture image: rows top to bottom, `channels` bytes per pixel in R, G, B(, A) order.
class DibStream {
public:
    virtual ~DibStream();
    unsigned char* data = nullptr;  // owned, freed with the decoder's allocator
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
};

// The values handed to the renderer's lighting, in the layout of a fixed-function material.
struct LightingRecord {
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};

class CMaterial : public CObject {
    DARUDU_DECLARE_SERIAL(CMaterial)
public:
    CMaterial();
    void Serialize(CArchive& ar) override;
    void DeriveLighting();

    int id = 0;
    std::string name = "NoMaterial";
    float r = 0.8f, g = 0.8f, b = 0.8f, a = 1.0f;
    float diffuse = 1.0f;
    float ambient = 1.0f;
    float emissive = 0.0f;
    float specular = 0.0f;
    float power = 0.2f;
    std::string texture;
    std::string alphaPlane;
    std::string bump;
    LightingRecord d3dMaterial{};
    RenderRef textureHandle;
    std::shared_ptr<DibStream> image;
};

// One frame record of one model in one animation (also the camera record).
class CAnimation : public CObject {
    DARUDU_DECLARE_SERIAL(CAnimation)
public:
    CAnimation() = default;
    CAnimation(const CAnimation& o) { CopyFrom(o); }
    CAnimation& operator=(const CAnimation& o) {
        CopyFrom(o);
        return *this;
    }
    void Serialize(CArchive& ar) override;

    void Reset();
    void CopyFrom(const CAnimation& o);
    void CopyPoseFrom(const CAnimation& o);
    CVector AddScale(float dx, float dy, float dz);
    CVector AddRotation(float dx, float dy, float dz);
    CVector AddPosition(float dx, float dy, float dz);
    bool SamePose(const CAnimation& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale && key == o.key;
    }

    CVector position;
    CVector rotation;
    CVector scale{1, 1, 1};
    int key = 0;
    Matrix4 matrix{};  // cache of the last local matrix built from this record
};

using Track = std::vector<CAnimation>;

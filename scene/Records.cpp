/*
 * Reads and writes the small scene records through an archive. Each Serialize takes its direction
 * from IsStoring, so one field order serves both saving and loading. A face stores its normal,
 * material, counted corner indices and counted texture coordinates, and a frame record stores its
 * pose and key flag. Materials also turn their colour and factors into renderer lighting values,
 * and frame records edit their pose by adding to it.
 */
#include "scene/Records.h"

#include <cmath>

#include "scene/Archive.h"

void CVector::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteFloat(x);
        ar.WriteFloat(y);
        ar.WriteFloat(z);
    } else {
        x = ar.ReadFloat();
        y = ar.ReadFloat();
        z = ar.ReadFloat();
    }
}

void CUV::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteFloat(u);
        ar.WriteFloat(v);
    } else {
        u = ar.ReadFloat();
        v = ar.ReadFloat();
    }
}

void CFace::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        normal.Serialize(ar);
        ar.WriteInt(material);
        ar.WriteCount(static_cast<uint32_t>(indices.size()));
        for (int i : indices) ar.WriteInt(i);
        ar.WriteCount(static_cast<uint32_t>(uvs.size()));
        for (auto& uv : uvs) const_cast<CUV&>(uv).Serialize(ar);
    } else {
        normal.Serialize(ar);
        material = ar.ReadInt();
        // The first argument is the smallest stored size of one entry: 4 bytes for an int corner
        // here, and 8 for the two floats of a texture coordinate below.
        const uint32_t ni = ar.ReadCountOf(4, "face corners");
        indices.resize(ni);
        for (auto& i : indices) i = ar.ReadInt();
        const uint32_t nu = ar.ReadCountOf(8, "texture coordinates");
        uvs.resize(nu);
        for (auto& uv : uvs) uv.Serialize(ar);
    }
}

DARUDU_IMPLEMENT_SERIAL(CMaterial)

CMaterial::CMaterial() { DeriveLighting(); }

// Each colour entry is the base colour times its factor, so the defaults (0.8 grey, diffuse 1,
// ambient 1) give 0.8 for both. Specular is a grey at the factor alone, and every entry takes
// alpha a. Serialize does not call this, so it must run again before read values reach
// d3dMaterial.
void CMaterial::DeriveLighting() {
    auto set = [](float* c, float r_, float g_, float b_, float a_) {
        c[0] = r_;
        c[1] = g_;
        c[2] = b_;
        c[3] = a_;
    };
    set(d3dMaterial.diffuse, r * diffuse, g * diffuse, b * diffuse, a);
    set(d3dMaterial.ambient, r * ambient, g * ambient, b * ambient, a);
    set(d3dMaterial.specular, specular, specular, specular, a);
    set(d3dMaterial.emissive, r * emissive, g * emissive, b * emissive, a);
    d3dMaterial.power = power;
}

void CMaterial::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(id);
        ar.WriteString(name);
        // The nine floats are written and read in the same order; changing one list without the
        // other shifts every later field of the file.
        for (float v : {r, g, b, a, diffuse, ambient, emissive, specular, power}) ar.WriteFloat(v);
        ar.WriteString(texture);
        ar.WriteString(alphaPlane);
        ar.WriteString(bump);
    } else {
        id = ar.ReadInt();
        name = ar.ReadString();
        for (float* v : {&r, &g, &b, &a, &diffuse, &ambient, &emissive, &specular, &power}) *v = ar.ReadFloat();
        texture = ar.ReadString();
        alphaPlane = ar.ReadString();
        bump = ar.ReadString();
    }
}

DARUDU_IMPLEMENT_SERIAL(CAnimation)

void CAnimation::Serialize(CArchive& ar) {
    position.Serialize(ar);
    rotation.Serialize(ar);
    scale.Serialize(ar);
    if (ar.IsStoring())
        ar.WriteInt(key);
    else
        key = ar.ReadInt();
}

void CAnimation::Reset() {
    position = CVector();
    rotation = CVector();
    scale = CVector(1, 1, 1);
    key = 0;
}

// The copy constructor and assignment both use this, so the matrix cache never follows a copy. A
// copy-constructed record starts with a value-initialised matrix, and an assigned one keeps its
// own.
void CAnimation::CopyFrom(const CAnimation& o) {
    CopyPoseFrom(o);
    key = o.key;
}

void CAnimation::CopyPoseFrom(const CAnimation& o) {
    position = o.position;
    rotation = o.rotation;
    scale = o.scale;
}

CVector CAnimation::AddScale(float dx, float dy, float dz) {
    scale.x += dx;
    scale.y += dy;
    scale.z += dz;
    // Each axis is held at 0.01 or more after the add: a scale of 0.5 with dx -0.7 gives 0.01, not
    // -0.2.
    if (scale.x < 0.01f) scale.x = 0.01f;
    if (scale.y < 0.01f) scale.y = 0.01f;
    if (scale.z < 0.01f) scale.z = 0.01f;
    return scale;
}

CVector CAnimation::AddRotation(float dx, float dy, float dz) {
    // Rotation is neither wrapped nor clamped: 350 plus 30 gives 380.
    rotation.x += dx;
    rotation.y += dy;
    rotation.z += dz;
    return rotation;
}

CVector CAnimation::AddPosition(float dx, float dy, float dz) {
    position.x += dx;
    position.y += dy;
    position.z += dz;
    return position;
}

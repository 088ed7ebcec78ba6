// FBX 7.1 ASCII (.fbx): one mesh geometry and one model per scene model, the material list as
// Phong materials, a texture object with its video clip per textured material, names in UTF-8
// (as the format's strings are), and the scaffolding of one animation stack and layer with
// constant translation, rotation and scaling curve nodes per model. No curves are written: the
// meshes come out in their stored pose. Most of the file is fixed text; the property tables
// below are laid out as the format's reference exporter lays them out, row by row.
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// One property line: tabs, then P: "name", "type", "label", "flags" and the value part as it
// stands (a numeric value follows the comma directly, a text value a comma and a space). In a
// value part, "%s" takes the line's text argument and each "%f" the next number.
struct Prop {
    // The number of leading tabs, which is the row's depth. It is 2 under GlobalSettings, 3 in an
    // object's Properties70 and 4 in a definition's property template.
    int tabs;
    const char* name;
    const char* type;
    const char* label;
    const char* flags;
    // Written as it stands after the flags, so it carries its own leading comma. It is empty for
    // the Compound and object rows, which end at the flags.
    const char* value;
};

// Fixed ids for objects written once per file: the animation layer and stack, the default
// material, the bind pose and the document.
constexpr long long kLayerId = 220000000;
constexpr long long kStackId = 230000000;
constexpr long long kDefaultMaterialId = 104541024;
constexpr long long kBindPoseId = 256199904;
constexpr long long kDocumentId = 103948304;

// Each object kind adds the scene object's id to its own base. For example, a model with id 5 gets
// geometry 200000005 and model 210000005.
long long GeometryId(const CModel& m) { return m.id + 200000000LL; }
long long ModelId(const CModel& m) { return m.id + 210000000LL; }
// Curve node c: 0 translation, 1 rotation, 2 scaling.
long long CurveNodeId(const CModel& m, int c) { return m.id + 240000000LL + 10000000LL * c; }
// The curves the connections name; no curve objects are written.
long long CurveId(const CModel& m, int c, int axis) { return m.id + 270000000LL + 3000000LL * c + 1000000LL * axis; }
// For a material with id 5, the material is 280000005, the texture 290000005 and the video
// 300000005. The last two are written only for materials with a texture file.
long long MaterialId(const CMaterial& m) { return m.id + 280000000LL; }
long long TextureId(const CMaterial& m) { return m.id + 290000000LL; }
long long VideoId(const CMaterial& m) { return m.id + 300000000LL; }

// The format's strings are UTF-8 and end at the next double quote; readers take "&quot;" for a
// quote inside one, as the format's own writer puts it.
std::string Quoted(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // For example, a"b becomes a&quot;b. Every other byte, including the bytes of multibyte
        // UTF-8, is copied unchanged.
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}
// A name as stored (CP932) for a string of the file.
std::string NameText(std::string_view cp932) { return Quoted(ToUtf8(cp932)); }

// The two Url rows take the output path through %s. The Original and LastSaved rows are written
// empty.
constexpr Prop kSceneInfoProps[] = {
    {3, "DocumentUrl", "KString", "Url", "", ", \"%s\""},
    {3, "SrcDocumentUrl", "KString", "Url", "", ", \"%s\""},
    {3, "Original", "Compound", "", "", ""},
    {3, "Original|ApplicationVendor", "KString", "", "", ", \"\""},
    {3, "Original|ApplicationName", "KString", "", "", ", \"\""},
    {3, "Original|ApplicationVersion", "KString", "", "", ", \"\""},
    {3, "Original|DateTime_GMT", "DateTime", "", "", ", \"\""},
    {3, "Original|FileName", "KString", "", "", ", \"\""},
    {3, "LastSaved", "Compound", "", "", ""},
    {3, "LastSaved|ApplicationVendor", "KString", "", "", ", \"\""},
    {3, "LastSaved|ApplicationName", "KString", "", "", ", \"\""},
    {3, "LastSaved|ApplicationVersion", "KString", "", "", ", \"\""},
    {3, "LastSaved|DateTime_GMT", "DateTime", "", "", ", \"\""},
};
// The same for every scene. No row has a placeholder, so WriteProps is called with no text or
// numbers.
constexpr Prop kGlobalProps[] = {
    {2, "UpAxis", "int", "Integer", "", ",1"},
    {2, "UpAxisSign", "int", "Integer", "", ",1"},
    {2, "FrontAxis", "int", "Integer", "", ",2"},
    {2, "FrontAxisSign", "int", "Integer", "", ",1"},
    {2, "CoordAxis", "int", "Integer", "", ",0"},
    {2, "CoordAxisSign", "int", "Integer", "", ",1"},
    {2, "OriginalUpAxis", "int", "Integer", "", ",-1"},
    {2, "OriginalUpAxisSign", "int", "Integer", "", ",1"},
    {2, "UnitScaleFactor", "double", "Number", "", ",0.999999977648258"},
    {2, "OriginalUnitScaleFactor", "double", "Number", "", ",1"},
    {2, "AmbientColor", "ColorRGB", "Color", "", ",0,0,0"},
    {2, "DefaultCamera", "KString", "", "", ", \"Producer Perspective\""},
    {2, "TimeMode", "enum", "", "", ",6"},
    {2, "TimeSpanStart", "KTime", "Time", "", ",0"},
    {2, "TimeSpanStop", "KTime", "Time", "", ",46186158000"},
};
constexpr Prop kDocumentProps[] = {
    {3, "SourceObject", "object", "", "", ""},
    {3, "ActiveAnimStackName", "KString", "", "", ", \"\""},
};
// This and the tables up to kGeometryTemplate are written only inside Definitions, as the template
// of their object type, four tabs deep.
constexpr Prop kAnimStackTemplate[] = {
    {4, "Description", "KString", "", "", ", \"\""},
    {4, "LocalStart", "KTime", "Time", "", ",0"},
    {4, "LocalStop", "KTime", "Time", "", ",0"},
    {4, "ReferenceStart", "KTime", "Time", "", ",0"},
    {4, "ReferenceStop", "KTime", "Time", "", ",0"},
};
constexpr Prop kAnimLayerTemplate[] = {
    {4, "Weight", "Number", "", "A+", ",100"},
    {4, "Mute", "bool", "", "", ",0"},
    {4, "Solo", "bool", "", "", ",0"},
    {4, "Lock", "bool", "", "", ",0"},
    {4, "Color", "ColorRGB", "Color", "", ",0.8,0.8,0.8"},
    {4, "BlendMode", "enum", "", "", ",0"},
    {4, "RotationAccumulationMode", "enum", "", "", ",0"},
    {4, "ScaleAccumulationMode", "enum", "", "", ",0"},
    {4, "BlendModeBypass", "ULongLong", "", "", ",0"},
};
// The template of the Material type, under the name KFbxSurfacePhong. Each material object then
// lists its own rows from kMaterialProps.
constexpr Prop kMaterialTemplate[] = {
    {4, "ShadingModel", "KString", "", "", ", \"Phong\""},
    {4, "MultiLayer", "bool", "", "", ",0"},
    {4, "EmissiveColor", "ColorRGB", "Color", "", ",0,0,0"},
    {4, "EmissiveFactor", "double", "Number", "", ",1"},
    {4, "AmbientColor", "ColorRGB", "Color", "", ",0.2,0.2,0.2"},
    {4, "AmbientFactor", "double", "Number", "", ",1"},
    {4, "DiffuseColor", "ColorRGB", "Color", "", ",0.8,0.8,0.8"},
    {4, "DiffuseFactor", "double", "Number", "", ",1"},
    {4, "Bump", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "NormalMap", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "BumpFactor", "double", "Number", "", ",1"},
    {4, "TransparentColor", "ColorRGB", "Color", "", ",0,0,0"},
    {4, "TransparencyFactor", "double", "Number", "", ",0"},
    {4, "DisplacementColor", "ColorRGB", "Color", "", ",0,0,0"},
    {4, "DisplacementFactor", "double", "Number", "", ",1"},
    {4, "SpecularColor", "ColorRGB", "Color", "", ",0.2,0.2,0.2"},
    {4, "SpecularFactor", "double", "Number", "", ",1"},
    {4, "ShininessExponent", "double", "Number", "", ",20"},
    {4, "ReflectionColor", "ColorRGB", "Color", "", ",0,0,0"},
    {4, "ReflectionFactor", "double", "Number", "", ",1"},
};
constexpr Prop kTextureTemplate[] = {
    {4, "TextureTypeUse", "enum", "", "", ",0"},
    {4, "Texture alpha", "Number", "", "A+", ",1"},
    {4, "CurrentMappingType", "enum", "", "", ",0"},
    {4, "WrapModeU", "enum", "", "", ",0"},
    {4, "WrapModeV", "enum", "", "", ",0"},
    {4, "UVSwap", "bool", "", "", ",0"},
    {4, "Translation", "Vector", "", "A+", ",0,0,0"},
    {4, "Rotation", "Vector", "", "A+", ",0,0,0"},
    {4, "Scaling", "Vector", "", "A+", ",1,1,1"},
    {4, "TextureRotationPivot", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "TextureScalingPivot", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "UseMaterial", "bool", "", "", ",0"},
    {4, "UseMipMap", "bool", "", "", ",0"},
    {4, "CurrentTextureBlendMode", "enum", "", "", ",1"},
    {4, "UVSet", "KString", "", "", ", \"default\""},
};
// The template of the Model type (KFbxNode). The Lcl rows at its end are the properties that the
// curve nodes are connected to.
constexpr Prop kModelTemplate[] = {
    {4, "QuaternionInterpolate", "bool", "", "", ",0"},
    {4, "RotationOffset", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "RotationPivot", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "ScalingOffset", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "ScalingPivot", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "TranslationActive", "bool", "", "", ",0"},
    {4, "TranslationMin", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "TranslationMax", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "TranslationMinX", "bool", "", "", ",0"},
    {4, "TranslationMinY", "bool", "", "", ",0"},
    {4, "TranslationMinZ", "bool", "", "", ",0"},
    {4, "TranslationMaxX", "bool", "", "", ",0"},
    {4, "TranslationMaxY", "bool", "", "", ",0"},
    {4, "TranslationMaxZ", "bool", "", "", ",0"},
    {4, "RotationOrder", "enum", "", "", ",0"},
    {4, "RotationSpaceForLimitOnly", "bool", "", "", ",0"},
    {4, "RotationStiffnessX", "double", "Number", "", ",0"},
    {4, "RotationStiffnessY", "double", "Number", "", ",0"},
    {4, "RotationStiffnessZ", "double", "Number", "", ",0"},
    {4, "AxisLen", "double", "Number", "", ",10"},
    {4, "PreRotation", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "PostRotation", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "RotationActive", "bool", "", "", ",0"},
    {4, "RotationMin", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "RotationMax", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "RotationMinX", "bool", "", "", ",0"},
    {4, "RotationMinY", "bool", "", "", ",0"},
    {4, "RotationMinZ", "bool", "", "", ",0"},
    {4, "RotationMaxX", "bool", "", "", ",0"},
    {4, "RotationMaxY", "bool", "", "", ",0"},
    {4, "RotationMaxZ", "bool", "", "", ",0"},
    {4, "InheritType", "enum", "", "", ",0"},
    {4, "ScalingActive", "bool", "", "", ",0"},
    {4, "ScalingMin", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "ScalingMax", "Vector3D", "Vector", "", ",1,1,1"},
    {4, "ScalingMinX", "bool", "", "", ",0"},
    {4, "ScalingMinY", "bool", "", "", ",0"},
    {4, "ScalingMinZ", "bool", "", "", ",0"},
    {4, "ScalingMaxX", "bool", "", "", ",0"},
    {4, "ScalingMaxY", "bool", "", "", ",0"},
    {4, "ScalingMaxZ", "bool", "", "", ",0"},
    {4, "GeometricTranslation", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "GeometricRotation", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "GeometricScaling", "Vector3D", "Vector", "", ",1,1,1"},
    {4, "MinDampRangeX", "double", "Number", "", ",0"},
    {4, "MinDampRangeY", "double", "Number", "", ",0"},
    {4, "MinDampRangeZ", "double", "Number", "", ",0"},
    {4, "MaxDampRangeX", "double", "Number", "", ",0"},
    {4, "MaxDampRangeY", "double", "Number", "", ",0"},
    {4, "MaxDampRangeZ", "double", "Number", "", ",0"},
    {4, "MinDampStrengthX", "double", "Number", "", ",0"},
    {4, "MinDampStrengthY", "double", "Number", "", ",0"},
    {4, "MinDampStrengthZ", "double", "Number", "", ",0"},
    {4, "MaxDampStrengthX", "double", "Number", "", ",0"},
    {4, "MaxDampStrengthY", "double", "Number", "", ",0"},
    {4, "MaxDampStrengthZ", "double", "Number", "", ",0"},
    {4, "PreferedAngleX", "double", "Number", "", ",0"},
    {4, "PreferedAngleY", "double", "Number", "", ",0"},
    {4, "PreferedAngleZ", "double", "Number", "", ",0"},
    {4, "LookAtProperty", "object", "", "", ""},
    {4, "UpVectorProperty", "object", "", "", ""},
    {4, "Show", "bool", "", "", ",1"},
    {4, "NegativePercentShapeSupport", "bool", "", "", ",1"},
    {4, "DefaultAttributeIndex", "int", "Integer", "", ",-1"},
    {4, "Freeze", "bool", "", "", ",0"},
    {4, "LODBox", "bool", "", "", ",0"},
    {4, "Lcl Translation", "Lcl Translation", "", "A+", ",0,0,0"},
    {4, "Lcl Rotation", "Lcl Rotation", "", "A+", ",0,0,0"},
    {4, "Lcl Scaling", "Lcl Scaling", "", "A+", ",1,1,1"},
    {4, "Visibility", "Visibility", "", "A+", ",1"},
};
// The template of the Geometry type (KFbxMesh). The mesh objects themselves write no Properties70.
constexpr Prop kGeometryTemplate[] = {
    {4, "Color", "ColorRGB", "Color", "", ",0.8,0.8,0.8"},
    {4, "BBoxMin", "Vector3D", "Vector", "", ",0,0,0"},
    {4, "BBoxMax", "Vector3D", "Vector", "", ",0,0,0"},
};
// The same rows for every model. CullingMode's value part holds a number and then an empty string.
constexpr Prop kModelProps[] = {
    {3, "RotationOrder", "enum", "", "", ",4"},
    {3, "RotationActive", "bool", "", "", ",1"},
    {3, "InheritType", "enum", "", "", ",1"},
    {3, "ScalingMin", "Vector3D", "Vector", "", ",1,1,1"},
    {3, "DefaultAttributeIndex", "int", "Integer", "", ",0"},
    {3, "CullingMode", "enum", "", "U", ",1, \"\""},
};
// Written once, before the scene's materials, with fixed grey values under kDefaultMaterialId. It
// is the +1 in the Material count of the definitions.
constexpr Prop kDefaultMaterialProps[] = {
    {3, "DiffuseColor", "ColorRGB", "Color", "", ",0.600000023841858,0.600000023841858,0.600000023841858"},
    {3, "SpecularColor", "ColorRGB", "Color", "", ",0,0,0"},
    {3, "ShininessExponent", "double", "Number", "", ",0.4"},
    {3, "Emissive", "Vector3D", "Vector", "", ",0,0,0"},
    {3, "Ambient", "Vector3D", "Vector", "", ",0.2,0.2,0.2"},
    {3, "Diffuse", "Vector3D", "Vector", "", ",0.600000023841858,0.600000023841858,0.600000023841858"},
    {3, "Specular", "Vector3D", "Vector", "", ",0,0,0"},
    {3, "Shininess", "double", "Number", "", ",0.4"},
    {3, "Opacity", "double", "Number", "", ",1"},
    {3, "Reflectivity", "double", "Number", "", ",0"},
};
// Seven %f slots, filled in order: DiffuseColor r, g, b, then Diffuse r, g, b, then Opacity, which
// takes the alpha. The caller passes exactly these seven numbers.
constexpr Prop kMaterialProps[] = {
    {3, "DiffuseColor", "ColorRGB", "Color", "", ",%f,%f,%f"},
    {3, "Bump", "Vector3D", "Vector", "", ",1,1,1"},
    {3, "SpecularColor", "ColorRGB", "Color", "", ",0,0,0"},
    {3, "ShininessExponent", "double", "Number", "", ",0.4"},
    {3, "Emissive", "Vector3D", "Vector", "", ",0,0,0"},
    {3, "Ambient", "Vector3D", "Vector", "", ",0.2,0.2,0.2"},
    {3, "Diffuse", "Vector3D", "Vector", "", ",%f,%f,%f"},
    {3, "Specular", "Vector3D", "Vector", "", ",0,0,0"},
    {3, "Shininess", "double", "Number", "", ",0.4"},
    {3, "Opacity", "double", "Number", "", ",%f"},
    {3, "Reflectivity", "double", "Number", "", ",0"},
};
constexpr Prop kTextureProps[] = {
    {3, "UseMaterial", "bool", "", "", ",1"},
    {3, "UVSet", "KString", "", "", ", \"UV Texture\""},
};
// %s takes the texture file name, already converted and escaped by NameText.
constexpr Prop kVideoProps[] = {
    {3, "Path", "KString", "XRefUrl", "", ", \"%s\""},
};
// Used for translation and rotation, which start at 0 on each axis. Scaling uses
// kScaleCurveNodeProps, which starts at 1. So the constant nodes neither move nor scale the model.
constexpr Prop kCurveNodeProps[] = {
    {3, "d", "Compound", "", "", ""},
    {3, "d|X", "Number", "", "A+", ",0"},
    {3, "d|Y", "Number", "", "A+", ",0"},
    {3, "d|Z", "Number", "", "A+", ",0"},
};
constexpr Prop kScaleCurveNodeProps[] = {
    {3, "d", "Compound", "", "", ""},
    {3, "d|X", "Number", "", "A+", ",1"},
    {3, "d|Y", "Number", "", "A+", ",1"},
    {3, "d|Z", "Number", "", "A+", ",1"},
};

// Writes one line per row. The value part is scanned for two-character placeholders: %s is
// replaced by text, and each %f by the next entry of numbers, written with Fixed. A %f past the
// end of numbers writes 0, and any other % is copied as it stands.
void WriteProps(TextWriter& w, std::span<const Prop> props, std::string_view text = {},
                const std::vector<double>& numbers = {}) {
    // Shared across all rows, so numbers are used up table-wide. In kMaterialProps, DiffuseColor
    // takes entries 0 to 2, Diffuse 3 to 5 and Opacity 6.
    size_t next = 0;
    for (const Prop& p : props) {
        for (int t = 0; t < p.tabs; ++t) w << "\t";
        w << "P: \"" << p.name << "\", \"" << p.type << "\", \"" << p.label << "\", \"" << p.flags << "\"";
        const std::string_view v = p.value;
        size_t from = 0;
        // Stops one short of the end because a placeholder has two characters. A lone trailing %
        // is left for the final substr to copy.
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            if (v[i] != '%' || (v[i + 1] != 's' && v[i + 1] != 'f')) continue;
            w << v.substr(from, i - from);
            if (v[i + 1] == 's')
                w << text;
            else
                w.Fixed(next < numbers.size() ? numbers[next++] : 0.0);
            // Copying resumes after the placeholder, and ++i skips its letter, so adjacent
            // placeholders such as "%s%f" are both found.
            from = i + 2;
            ++i;
        }
        // Copies what follows the last placeholder, or the whole value part when there is none.
        w << v.substr(from) << "\n";
    }
}

// An array property as the format's own writer lays it out: the count line at its depth, the
// values on one "a:" line a level deeper, commas only between values (a reader that meets a
// trailing comma expects another value), and the closing brace back at the property's depth.
void ArrayOpen(TextWriter& w, int tabs, const char* name, long long count) {
    for (int t = 0; t < tabs; ++t) w << "\t";
    w << name << ": *";
    // count is the number of values, not items: three per vertex for Vertices, three per corner
    // for Normals.
    w.Int(count) << " {\n";
    // Uses <= so the a: line sits one tab deeper than the header.
    for (int t = 0; t <= tabs; ++t) w << "\t";
    w << "a: ";
}
// Ends the a: line, then closes the block at the header's depth. The caller writes the values in
// between.
void ArrayClose(TextWriter& w, int tabs) {
    w << "\n";
    for (int t = 0; t < tabs; ++t) w << "\t";
    w << "}\n";
}
// Puts the comma before every value but the first.
class ArrayList {
public:
    // Holds a pointer, so that a fresh ArrayList can be assigned over it for each array (list =
    // ArrayList(w)). This resets the first-value flag, which a reference member would not allow.
    explicit ArrayList(TextWriter& w) : w_(&w) {}
    // Returns the writer so a value can be chained. list.Next().Fixed(x) writes "x" the first time
    // and ",x" after that.
    TextWriter& Next() {
        if (any_) *w_ << ",";
        any_ = true;
        return *w_;
    }

private:
    TextWriter* w_;
    bool any_ = false;
};

// Faces that take part in the mesh: triangles and quadrilaterals.
bool InMesh(const CFace& f) { return f.indices.size() == 3 || f.indices.size() == 4; }

// Writes one model's geometry. C counts the corners and F the faces that pass InMesh. Faces of
// other sizes are left out of every per-corner and per-face array, and all loops below apply the
// same filter so the arrays stay aligned. For example, a triangle, a quad and a pentagon give C =
// 7 and F = 2. X is the count of textured materials from ExportFbx; when it is nonzero, the UV and
// texture layers are added.
void WriteGeometry(TextWriter& w, const CModel& model, const std::vector<CMaterial>& materials, long long X) {
    long long C = 0, F = 0;
    for (const CFace& f : model.faces) {
        if (!InMesh(f)) continue;
        C += static_cast<long long>(f.indices.size());
        ++F;
    }
    w << "\tGeometry: ";
    w.Int(GeometryId(model)) << ", \"Geometry::\", \"Mesh\" {\n";

    // Every stored vertex is written, including those used only by skipped faces, so face indices
    // need no remapping.
    ArrayOpen(w, 2, "Vertices", 3 * static_cast<long long>(model.vertices.size()));
    ArrayList list(w);
    for (const CVector& v : model.vertices) {
        list.Next().Fixed(v.x);
        list.Next().Fixed(v.y);
        list.Next().Fixed(v.z);
    }
    ArrayClose(w, 2);

    // Corners in reverse order, the last one written as its bitwise complement.
    ArrayOpen(w, 2, "PolygonVertexIndex", C);
    list = ArrayList(w);
    for (const CFace& f : model.faces) {
        if (!InMesh(f)) continue;
        const size_t n = f.indices.size();
        for (size_t k = n; k-- > 1;) list.Next().Int(f.indices[k]);
        // Here -i - 1 equals ~i, which marks the polygon's last corner. For example, the face {4,
        // 7, 9} is written as 9, 7, -5.
        list.Next().Int(-static_cast<long long>(f.indices[0]) - 1);
    }
    ArrayClose(w, 2);

    w << "\t\tGeometryVersion: 124\n"
      << "\t\tLayerElementNormal: 0 {\n"
      << "\t\t\tVersion: 101\n"
      << "\t\t\tName: \"\"\n"
      << "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
      << "\t\t\tReferenceInformationType: \"Direct\"\n";
    // Three values per corner, in the same reversed corner order as PolygonVertexIndex. This way
    // each normal lines up with its corner under ByPolygonVertex and Direct.
    ArrayOpen(w, 3, "Normals", 3 * C);
    list = ArrayList(w);
    for (const CFace& f : model.faces) {
        if (!InMesh(f)) continue;
        for (size_t k = f.indices.size(); k-- > 0;) {
            // A corner without its record (smoothing never ran) counts as a zero normal.
            const CVector n = k < f.corners.size() ? f.corners[k].normal : CVector();
            // Each normal is scaled to unit length and its z is written negated. For example, (0,
            // 0, 2) is written as 0, 0, -1.
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len != 0.0f) {
                list.Next().Fixed(n.x / len);
                list.Next().Fixed(n.y / len);
                list.Next().Fixed(-n.z / len);
            } else {
                list.Next().Fixed(0.0f);
                list.Next().Fixed(1.0f);
                list.Next().Fixed(-0.0f);
            }
        }
    }
    ArrayClose(w, 3);
    w << "\t\t}\n";

    if (X != 0) {
        w << "\t\tLayerElementUV: 0 {\n"
          << "\t\t\tVersion: 101\n"
          << "\t\t\tName: \"UV Texture\"\n"
          << "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
          << "\t\t\tReferenceInformationType: \"IndexToDirect\"\n";
        // Two values per corner, in the reversed corner order. v is written as 1 - v, and a corner
        // without a UV gets (0, 1), which is where v = 0 lands after that flip.
        ArrayOpen(w, 3, "UV", 2 * C);
        list = ArrayList(w);
        for (const CFace& f : model.faces) {
            if (!InMesh(f)) continue;
            for (size_t k = f.indices.size(); k-- > 0;) {
                if (k < f.uvs.size()) {
                    list.Next().Fixed(f.uvs[k].u);
                    list.Next().Fixed(1.0f - f.uvs[k].v);
                } else {
                    list.Next().Fixed(0.0f);
                    list.Next().Fixed(1.0f);
                }
            }
        }
        ArrayClose(w, 3);
        // The UVs are already one per corner, so the index simply runs 0 to C-1.
        ArrayOpen(w, 3, "UVIndex", C);
        list = ArrayList(w);
        for (long long i = 0; i < C; ++i) list.Next().Int(i);
        ArrayClose(w, 3);
        w << "\t\t}\n";
    }

    w << "\t\tLayerElementMaterial: 0 {\n"
      << "\t\t\tVersion: 101\n"
      << "\t\t\tName: \"\"\n"
      << "\t\t\tMappingInformationType: \"ByPolygon\"\n"
      << "\t\t\tReferenceInformationType: \"IndexToDirect\"\n";
    // One entry per kept face: the face's material index, written as stored.
    ArrayOpen(w, 3, "Materials", F);
    list = ArrayList(w);
    for (const CFace& f : model.faces)
        if (InMesh(f)) list.Next().Int(f.material);
    ArrayClose(w, 3);
    w << "\t\t}\n";

    if (X != 0) {
        // Each material's place among the textured ones, -1 for the others.
        std::vector<long long> textureIndex(materials.size(), -1);
        long long count = 0;
        for (size_t j = 0; j < materials.size(); ++j)
            if (!materials[j].texture.empty()) textureIndex[j] = count++;
        w << "\t\tLayerElementTexture: 0 {\n"
          << "\t\t\tVersion: 101\n"
          << "\t\t\tName: \"\"\n"
          << "\t\t\tMappingInformationType: \"ByPolygon\"\n"
          << "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
          << "\t\t\tBlendMode: \"Translucent\"\n"
          << "\t\t\tTextureAlpha: 1\n";
        ArrayOpen(w, 3, "TextureId", F);
        list = ArrayList(w);
        for (const CFace& f : model.faces) {
            if (!InMesh(f)) continue;
            // A negative or too large material index writes -1 instead of reading outside
            // textureIndex.
            const bool known = f.material >= 0 && static_cast<size_t>(f.material) < materials.size();
            list.Next().Int(known ? textureIndex[f.material] : -1);
        }
        ArrayClose(w, 3);
        w << "\t\t}\n";
    }

    // Names the layer elements written above. Texture and UV are named only when they were
    // written, that is, when X is nonzero.
    w << "\t\tLayer: 0 {\n"
      << "\t\t\tVersion: 100\n"
      << "\t\t\tLayerElement:  {\n"
      << "\t\t\t\tType: \"LayerElementNormal\"\n"
      << "\t\t\t\tTypedIndex: 0\n"
      << "\t\t\t}\n"
      << "\t\t\tLayerElement:  {\n"
      << "\t\t\t\tType: \"LayerElementMaterial\"\n"
      << "\t\t\t\tTypedIndex: 0\n"
      << "\t\t\t}\n";
    if (X != 0) {
        w << "\t\t\tLayerElement:  {\n"
          << "\t\t\t\tType: \"LayerElementTexture\"\n"
          << "\t\t\t\tTypedIndex: 0\n"
          << "\t\t\t}\n"
          << "\t\t\tLayerElement:  {\n"
          << "\t\t\t\tType: \"LayerElementUV\"\n"
          << "\t\t\t\tTypedIndex: 0\n"
          << "\t\t\t}\n";
    }
    w << "\t\t}\n"
      << "\t}\n";
}

// Writes one line: C: kind,from,to. The property name is appended when one is given, as it is for
// every OP link written here.
void Connect(TextWriter& w, const char* kind, long long from, long long to, const char* property = nullptr) {
    w << "\tC: \"" << kind << "\",";
    w.Int(from) << ",";
    w.Int(to);
    if (property) w << ", \"" << property << "\"";
    w << "\n";
}

// Writes one model's links: the model to the root, the layer to the stack, its curve nodes to the
// layer, and each curve to a node axis. It also links the geometry, each material and each texture
// to the model, and the curve nodes to the model's Lcl properties.
void WriteConnections(TextWriter& w, const CModel& model, const std::vector<CMaterial>& materials) {
    const long long self = ModelId(model);
    // Id 0 is the RootNode named in the Documents block.
    Connect(w, "OO", self, 0);
    Connect(w, "OO", kLayerId, kStackId);
    for (int c = 0; c < 3; ++c) Connect(w, "OO", CurveNodeId(model, c), kLayerId);
    for (size_t j = 0; j < materials.size(); ++j)
        if (!materials[j].texture.empty())
            Connect(w, "OP", TextureId(materials[j]), 280000000LL + static_cast<long long>(j), "DiffuseColor");
    static constexpr const char* kAxes[3] = {"d|X", "d|Y", "d|Z"};
    for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) Connect(w, "OP", CurveId(model, c, a), CurveNodeId(model, c), kAxes[a]);
    Connect(w, "OO", GeometryId(model), self);
    // Every scene material is linked to every model, in list order.
    for (const CMaterial& m : materials) Connect(w, "OO", MaterialId(m), self);
    for (const CMaterial& m : materials)
        if (!m.texture.empty()) Connect(w, "OP", TextureId(m), self, "DiffuseColor");
    // These three lines tie the constant T, R and S nodes to the model's Lcl properties, whose
    // template rows use the A+ flag.
    Connect(w, "OP", CurveNodeId(model, 0), self, "Lcl Translation");
    Connect(w, "OP", CurveNodeId(model, 1), self, "Lcl Rotation");
    Connect(w, "OP", CurveNodeId(model, 2), self, "Lcl Scaling");
}

// One object type of the definitions: its count and, when it has one, its property template.
void WriteObjectType(TextWriter& w, const char* type, long long count, const char* templateName = nullptr,
                     std::span<const Prop> props = {}) {
    w << "\tObjectType: \"" << type << "\" {\n"
      << "\t\tCount: ";
    w.Int(count) << "\n";
    // Types without a template (GlobalSettings, Video, the curve types and Pose) write only their
    // count.
    if (templateName) {
        w << "\t\tPropertyTemplate: \"" << templateName << "\" {\n"
          << "\t\t\tProperties70:  {\n";
        WriteProps(w, props);
        w << "\t\t\t}\n"
          << "\t\t}\n";
    }
    w << "\t}\n";
}

void WriteDefinitions(TextWriter& w, long long N, long long M, long long X) {
    w << "Definitions:  {\n"
      << "\tVersion: 100\n"
      << "\tCount: ";
    // The 14 * N adds, for each model, three curve nodes, nine curves, one model and one geometry.
    w.Int(5 + M + X + 14 * N) << "\n";
    WriteObjectType(w, "GlobalSettings", 1);
    WriteObjectType(w, "AnimationStack", 1, "KFbxAnimStack", kAnimStackTemplate);
    WriteObjectType(w, "AnimationLayer", 1, "KFbxAnimLayer", kAnimLayerTemplate);
    // M + 1 covers the scene's materials plus the default material written before them.
    WriteObjectType(w, "Material", M + 1, "KFbxSurfacePhong", kMaterialTemplate);
    // Both Texture and Video follow X, so they are left out when useUV is 0. The texture and video
    // objects themselves are written either way.
    if (X != 0) WriteObjectType(w, "Texture", 1, "KFbxTexture", kTextureTemplate);
    if (X != 0) WriteObjectType(w, "Video", X);
    WriteObjectType(w, "AnimationCurveNode", 3 * N);
    WriteObjectType(w, "AnimationCurve", 9 * N);
    WriteObjectType(w, "Model", N, "KFbxNode", kModelTemplate);
    WriteObjectType(w, "Geometry", N, "KFbxMesh", kGeometryTemplate);
    WriteObjectType(w, "Pose", 1);
    w << "}\n"
      << "; Object properties\n"
      << ";------------------------------------------------------------------\n";
}

}  // namespace

// Writes the scene to path as ASCII FBX. It returns false if the file cannot be opened, and
// otherwise what Close reports. The sections follow in a fixed order: header, global settings,
// documents, references, definitions, objects, connections and takes. useUV acts only through X.
bool ExportFbx(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor) {
    (void)keyType;     // no curves are written, so the key kind changes nothing
    (void)scaleFactor;  // positions are written as stored
    TextWriter w;
    if (!w.Open(path)) return false;
    const std::vector<CMaterial>& materials = scene.materials;
    const long long N = static_cast<long long>(scene.models.size());
    const long long M = static_cast<long long>(materials.size());
    // X counts materials with a texture file, but stays 0 when useUV is 0. That drops the UV and
    // texture layers and the Texture and Video definitions.
    long long X = 0;
    if (useUV != 0)
        for (const CMaterial& m : materials)
            if (!m.texture.empty()) ++X;

    w << "; FBX 7.1.0 project file\n"
      << "; The FBX file format and its documentation belong to their owner; this file only\n"
      << "; follows its published ASCII layout. Written by Tarvio Darudu.\n"
      << "; ----------------------------------------------------\n"
      << "\n";

    // Every header field is fixed text. Nothing in it depends on the scene or on when the export
    // runs.
    w << "FBXHeaderExtension:  {\n"
      << "\tFBXHeaderVersion: 1003\n"
      << "\tFBXVersion: 7100\n"
      << "\tCreationTimeStamp:  {\n"
      << "\t\tVersion: 1000\n"
      << "\t\tYear: 2013\n"
      << "\t\tMonth: 6\n"
      << "\t\tDay: 3\n"
      << "\t\tHour: 14\n"
      << "\t\tMinute: 20\n"
      << "\t\tSecond: 15\n"
      << "\t\tMillisecond: 950\n"
      << "\t}\n"
      << "\tCreator: \"FBX SDK/FBX Plugins version 2011.3\"\n"
      << "\tSceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {\n"
      << "\t\tType: \"UserData\"\n"
      << "\t\tVersion: 100\n"
      << "\t\tMetaData:  {\n"
      << "\t\t\tVersion: 100\n"
      << "\t\t\tTitle: \"\"\n"
      << "\t\t\tSubject: \"FBX Scene\"\n"
      << "\t\t\tAuthor: \"Velqo FBX Exporter\"\n"
      << "\t\t\tKeywords: \"Scene\"\n"
      << "\t\t\tRevision: \"rev. 1.0\"\n"
      << "\t\t\tComment: \"Velqo Scene export\"\n"
      << "\t\t}\n"
      << "\t\tProperties70:  {\n";
    // The output path, with its quotes escaped, fills the DocumentUrl and SrcDocumentUrl rows
    // through %s.
    WriteProps(w, kSceneInfoProps, Quoted(path));
    w << "\t\t}\n"
      << "\t}\n"
      << "}\n";

    w << "GlobalSettings:  {\n"
      << "\tVersion: 1000\n"
      << "\tProperties70:  {\n";
    WriteProps(w, kGlobalProps);
    w << "\t}\n"
      << "}\n";

    w << "; Documents Description\n"
      << ";------------------------------------------------------------------\n"
      << "Documents:  {\n"
      << "\tCount: 1\n"
      << "\tDocument: ";
    // RootNode 0 below is the id that each model's first connection points to.
    w.Int(kDocumentId) << ", \"\", \"Scene\" {\n"
                       << "\t\tProperties70:  {\n";
    WriteProps(w, kDocumentProps);
    w << "\t\t}\n"
      << "\t\tRootNode: 0\n"
      << "\t}\n"
      << "}\n"
      << "; Document References\n"
      << ";------------------------------------------------------------------\n"
      << "References:  {\n"
      << "}\n"
      << "; Object definitions\n"
      << ";------------------------------------------------------------------\n";

    // Written before Objects, with counts taken from N, M and X.
    WriteDefinitions(w, N, M, X);

    w << "Objects:  {\n";
    // All geometries come first, then the models. The Connections section links each geometry to
    // its model by id.
    for (const CModel& model : scene.models) WriteGeometry(w, model, materials, X);

    // The bind pose, with its one id, follows every model.
    for (const CModel& model : scene.models) {
        w << "\tModel: ";
        // The stored CP932 name is converted to UTF-8 and escaped before it goes between the
        // quotes.
        w.Int(ModelId(model)) << ", \"Model::" << NameText(model.name) << "\", \"Mesh\" {\n"
                              << "\t\tVersion: 232\n"
                              << "\t\tProperties70:  {\n";
        WriteProps(w, kModelProps);
        w << "\t\t}\n"
          << "\t\tMultiLayer: 0\n"
          << "\t\tMultiTake: 1\n"
          << "\t\tShading: T\n"
          << "\t\tCulling: \"CullingOff\"\n"
          << "\t}\n"
          << "\tPose: ";
        w.Int(kBindPoseId) << ", \"Pose::Default Pose\", \"BindPose\" {\n"
                           << "\t\tType: \"BindPose\"\n"
                           << "\t\tVersion: 100\n"
                           << "\t\tNbPoseNodes: 0\n"
                           << "\t}\n";
    }

    w << "\tMaterial: ";
    // Written before the scene's materials and not tied to any of them.
    w.Int(kDefaultMaterialId) << ", \"Material::Default\", \"\" {\n"
                              << "\t\tVersion: 102\n"
                              << "\t\tShadingModel: \"phong\"\n"
                              << "\t\tMultiLayer: 0\n"
                              << "\t\tProperties70:  {\n";
    WriteProps(w, kDefaultMaterialProps);
    w << "\t\t}\n"
      << "\t}\n";

    for (const CMaterial& m : materials) {
        w << "\tMaterial: ";
        w.Int(MaterialId(m)) << ", \"Material::" << NameText(m.name) << "\", \"\" {\n"
                             << "\t\tVersion: 102\n"
                             << "\t\tShadingModel: \"phong\"\n"
                             << "\t\tMultiLayer: 0\n"
                             << "\t\tProperties70:  {\n";
        // The colour itself, not multiplied by the diffuse factor.
        WriteProps(w, kMaterialProps, {}, {m.r, m.g, m.b, m.r, m.g, m.b, m.a});
        w << "\t\t}\n"
          << "\t}\n";
    }

    // Texture objects whatever useUV says; only the definition and the layers follow it. Each
    // texture takes its image from a video clip linked to it, which is where readers look for
    // the file name.
    for (const CMaterial& m : materials) {
        if (m.texture.empty()) continue;
        // Converted and escaped once, then used in every name, path and file field of both the
        // texture and its video.
        const std::string file = NameText(m.texture);
        w << "\tTexture: ";
        // The texture object is named by its file name.
        w.Int(TextureId(m)) << ", \"" << file << "\", \"\" {\n"
                            << "\t\tType: \"TextureVideoClip\"\n"
                            << "\t\tVersion: 202\n"
                            << "\t\tTextureName: \"Texture::" << file << "\"\n"
                            << "\t\tProperties70:  {\n";
        WriteProps(w, kTextureProps);
        w << "\t\t}\n"
          << "\t\tMedia: \"Video::" << file << "\"\n"
          << "\t\tFileName: \"" << file << "\"\n"
          << "\t\tRelativeFilename: \"" << file << "\"\n"
          << "\t\tModelUVTranslation: 0,0\n"
          << "\t\tModelUVScaling: 1,1\n"
          << "\t\tTexture_Alpha_Source: \"None\"\n"
          << "\t\tCropping: 0,0,0,0\n"
          << "\t}\n";
        w << "\tVideo: ";
        w.Int(VideoId(m)) << ", \"Video::" << file << "\", \"Clip\" {\n"
                          << "\t\tType: \"Clip\"\n"
                          << "\t\tProperties70:  {\n";
        // The video's Path row takes the same name through the %s slot of kVideoProps.
        WriteProps(w, kVideoProps, file);
        w << "\t\t}\n"
          << "\t\tUseMipMap: 0\n"
          << "\t\tFilename: \"" << file << "\"\n"
          << "\t\tRelativeFilename: \"" << file << "\"\n"
          << "\t}\n";
    }

    // One stack and one layer, both with empty bodies. The connections hang the layer under the
    // stack and each model's curve nodes under the layer.
    w << "\tAnimationStack: ";
    w.Int(kStackId) << ", \"AnimStack::Base Stack\", \"\" {\n"
                    << "\t}\n"
                    << "\tAnimationLayer: ";
    w.Int(kLayerId) << ", \"AnimLayer::DefaultLayer\", \"\" {\n"
                    << "\t}\n";
    for (const CModel& model : scene.models) {
        // Names T, R and S follow c: 0 for translation, 1 for rotation, 2 for scaling, the same c
        // that CurveNodeId takes.
        static constexpr const char* kNodeNames[3] = {"T", "R", "S"};
        for (int c = 0; c < 3; ++c) {
            w << "\tAnimationCurveNode: ";
            w.Int(CurveNodeId(model, c)) << ", \"AnimCurveNode::" << kNodeNames[c] << "\", \"\" {\n"
                                         << "\t\tProperties70:  {\n";
            if (c == 2)
                WriteProps(w, kScaleCurveNodeProps);
            else
                WriteProps(w, kCurveNodeProps);
            w << "\t\t}\n"
              << "\t}\n";
        }
    }
    w << "}\n";

    w << "; Object connections\n"
      << ";------------------------------------------------------------------\n"
      << "Connections:  {\n";
    // Each model's links are written first. After them comes one video-to-texture link per
    // textured material.
    for (const CModel& model : scene.models) WriteConnections(w, model, materials);
    for (const CMaterial& m : materials)
        if (!m.texture.empty()) Connect(w, "OO", VideoId(m), TextureId(m));
    w << "}\n";

    // The take spans 0 to 46186158000, the same end as TimeSpanStop in the global settings.
    w << ";Takes section\n"
      << ";----------------------------------------------------\n"
      << "Takes:  {\n"
      << "\tCurrent: \"\"\n"
      << "\tTake: \"Base Stack\" {\n"
      << "\t\tFileName: \"Base_Stack.tak\"\n"
      << "\t\tLocalTime: 0,46186158000\n"
      << "\t\tReferenceTime: 0,46186158000\n"
      << "\t}\n"
      << "}\n";
    // Close's result is the function's result.
    return w.Close();
}

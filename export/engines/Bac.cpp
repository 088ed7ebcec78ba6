// i-appli figure (.bac) and motion (.tra): parenthesised text files for the phones' 3D
// engine. The figure holds colours, materials, every model's vertices and normals in one
// list, one bone per model (the tree told by hasChild / hasBrother flags in walk order) and
// the polygons; the motion gives every bone one key per frame of the first animation, its
// rotation as an axis and a roll angle.
#include <cmath>
#include <string>
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// The models in the order the traversal list enters them: the bone tree relies on it (a bone
// with a child is followed by that child).
std::vector<int> WalkOrder(const CQuorvane& scene) {
    std::vector<int> order;
    for (const TraversalEntry& e : scene.traversalList)
        if (e.op == kOpEnter && scene.IsValidModel(e.model)) order.push_back(e.model);
    return order;
}

// The engine's strings end at the next double quote; a name holding one would cut the file
// apart, so it is refused.
bool RefuseQuotedNames(const CQuorvane& scene) {
    for (const CMaterial& m : scene.materials)
        if (HasDoubleQuote(m.name)) {
            SetExportError("the material name \"" + ToUtf8(m.name) + "\" holds a double quote, which a .bac file cannot carry");
            return true;
        }
    for (const CModel& m : scene.models)
        if (HasDoubleQuote(m.name)) {
            SetExportError("the model name \"" + ToUtf8(m.name) + "\" holds a double quote, which a .bac file cannot carry");
            return true;
        }
    return false;
}

struct AxisRoll {
    float x = 0, y = 0, z = 0;  // unit axis, (0, 0, 0) for no rotation
    float roll = 0;             // degrees
};

// The rotation of a frame record as axis and angle, by way of the yaw-pitch-roll quaternion
// (yaw about Y, pitch about X, roll about Z: the frame rotation Rz * Rx * Ry). Built from the
// half angles rather than from the rotation matrix: a turn beyond 180 degrees keeps its own
// axis and angle instead of becoming the shorter turn the other way.
AxisRoll FrameAxisRoll(const CVector& degrees) {
    const float yaw = degrees.y * kDegToRad, pitch = degrees.x * kDegToRad, roll = degrees.z * kDegToRad;
    const float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
    const float sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
    const float sr = std::sin(roll / 2), cr = std::cos(roll / 2);
    float qx = cy * sp * cr + sy * cp * sr;
    float qy = sy * cp * cr - cy * sp * sr;
    float qz = cy * cp * sr - sy * sp * cr;
    float qw = cy * cp * cr + sy * sp * sr;
    const float len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (len != 0.0f) {
        qx /= len;
        qy /= len;
        qz /= len;
        qw /= len;
    }
    AxisRoll out;
    // Rounding can leave w a hair beyond 1, where acos has no value.
    const float w = qw > 1.0f ? 1.0f : (qw < -1.0f ? -1.0f : qw);
    out.roll = 2.0f * std::acos(w) * 57.295776f;
    const float axisLen = std::sqrt(qx * qx + qy * qy + qz * qz);
    if (axisLen != 0.0f) {
        out.x = qx / axisLen;
        out.y = qy / axisLen;
        out.z = qz / axisLen;
    }
    return out;
}

void WriteFigure(TextWriter& w, CQuorvane& scene, const std::vector<int>& order, float s) {
    w << ";BAC\n; ';' is commnet.\n\n( Head \n\t( bacVersion\t6 )\n)\n\n\n";
    w << "( Figure\n( Textures \n)\n\n\n";

    w << "( Colors \n";
    for (const CMaterial& m : scene.materials) {
        w << "\t( f3\t";
        w.Fixed(m.r, 3).Text(" ").Fixed(m.g, 3).Text(" ").Fixed(m.b, 3).Text(" )\n");
    }
    w << ")\n\n\n";

    w << "( Materials \n";
    for (size_t n = 0; n < scene.materials.size(); ++n) {
        const CMaterial& m = scene.materials[n];
        w << "\t( material \n\t\t( name\t\t\"" << m.name << "\" )\n"
          << "\t\t( blendMode\tnormal )\n\t\t( transparent\tfalse )\n\t\t( doubleFace\tfalse )\n"
          << "\t\t( lighting\ttrue )\n\t\t( colorIndex\t";
        w.Int(static_cast<long long>(n)) << " )\n\t\t( textureIndex\t\t-1 )\n\t\t( alpha\t\t";
        w.Fixed(m.a, 3) << " )\n\t\t( specular\t";
        w.Fixed(m.specular, 3) << " )\n\t\t( shininess\t\t0.400 )\n\t)\n\n";
    }
    w << ") ;Materials\n\n\n";

    w << "( Vertices \n\t( coords \n";
    for (const int mi : order)
        for (const CVector& v : scene.models[mi].vertices) {
            w << "\t\t( pnt ";
            w.Fixed(s * v.x, 3).Text(" ").Fixed(s * v.y, 3).Text(" ").Fixed(s * v.z, 3).Text(" )\n");
        }
    w << "\t) ; coords \n\n";

    // The engine lights the other side of the face from the one the modeller's normals face.
    w << "\t( normals \n";
    for (const int mi : order) {
        CModel& m = scene.models[mi];
        UpdateVertexNormals(m);
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const CVector n = i < m.vertexInfo.size() ? m.vertexInfo[i].normal : CVector(0, 1, 0);
            w << "\t\t( vct ";
            w.Fixed(-n.x, 3).Text(" ").Fixed(-n.y, 3).Text(" ").Fixed(-n.z, 3).Text(" )\n");
        }
    }
    w << "\t) ; normals \n) ; Vertices.\n\n\n";

    w << "( Bones \n";
    long long first = 0;
    for (const int mi : order) {
        const CModel& m = scene.models[mi];
        w << "\t( bone\n\t\t( name \"" << m.name << "_bone\" )\n";
        w << "\t\t( hasChild " << (m.hasChild ? "true" : "false") << " )\n";
        w << "\t\t( hasBrother " << (m.hasNextSibling ? "true" : "false") << " )\n";
        w << "\t\t( translate ";
        w.Fixed(s * m.pivot.x, 3).Text(" ").Fixed(s * m.pivot.y, 3).Text(" ").Fixed(s * m.pivot.z, 3).Text(" )\n");
        w << "\t\t( rotate 0.000 0.000 1.000 )\n\t\t( handle 0.000 1.000 0.000 )\n";
        w << "\t\t( vertexIndices\n\t\t\t";
        for (size_t i = 0; i < m.vertices.size(); ++i) w.Int(first + static_cast<long long>(i)).Text(" ");
        w << "\n\t\t)\n\t)\n\n";
        first += static_cast<long long>(m.vertices.size());
    }
    w << ") ; Bones.\n\n\n";

    w << "( Polygons \n";
    first = 0;
    for (const int mi : order) {
        const CModel& m = scene.models[mi];
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            w << "\t( face ";
            w.Int(f.material) << (n == 3 ? " ( i3" : " ( i4");
            for (size_t c = 0; c < n; ++c) w.Text(" ").Int(first + f.indices[c]);
            w << (n == 3 ? " ) ( i3 -1 -1 -1 )  )\n" : " ) ( i4 -1 -1 -1 -1 ) )\n");
        }
        first += static_cast<long long>(m.vertices.size());
    }
    w << ") ; Polygons\n\n\n";

    w << "( TextureCoords \n) ; TextureCoords\n\n\n( DynamicPolygons \n) ; DynamicPolygons\n\n\n) ; end of figure\n";
}

void WriteMotion(TextWriter& w, CQuorvane& scene, const std::vector<int>& order, float s) {
    const CModel& firstModel = scene.models[0];
    const size_t total = firstModel.tracks.empty() ? 0 : firstModel.tracks[0].size();
    w << ";TRA\n\n( Head\n\t( traVersion\t4.0 )\n)\n( Figure\n( name \"\" )\n\n( totalFrame ";
    w.Int(static_cast<long long>(total)) << " )\n\n";

    static const char* const kHeaders[10] = {"( translate.x \n", "( translate.y \n", "( translate.z \n",
                                             "( scale.x \n",     "( scale.y \n",     "( scale.z \n",
                                             "( rotate.x \n",    "( rotate.y \n",    "( rotate.z \n",
                                             "( roll \n"};
    for (const int mi : order) {
        const CModel& m = scene.models[mi];
        static const Track kNoTrack;
        const Track& track = m.tracks.empty() ? kNoTrack : m.tracks[0];
        std::vector<AxisRoll> turns;
        turns.reserve(track.size());
        for (const CAnimation& F : track) turns.push_back(FrameAxisRoll(F.rotation));

        w << "( bone \n( name \"" << m.name << "_bone\" )\n";
        for (int k = 0; k < 10; ++k) {
            w << kHeaders[k];
            for (size_t f = 0; f < track.size(); ++f) {
                const CAnimation& F = track[f];
                float v = 0;
                switch (k) {
                    case 0: v = s * F.position.x; break;
                    case 1: v = s * F.position.y; break;
                    case 2: v = s * F.position.z; break;
                    case 3: v = F.scale.x * 100; break;
                    case 4: v = F.scale.y * 100; break;
                    case 5: v = F.scale.z * 100; break;
                    case 6: v = turns[f].x; break;
                    case 7: v = turns[f].y; break;
                    case 8: v = turns[f].z; break;
                    default: v = turns[f].roll; break;
                }
                w << "\t( kf\t";
                w.Int(static_cast<long long>(f)).Text("\t").Fixed(v, 6).Text(" )\n");
            }
            w << "\t)\n";
        }
        w << ")\n\n";
    }
    w << "\n) \t ; end of Figure.\n";
}

}  // namespace

std::string MotionFilePath(const std::string& figurePath) {
    // The path is the system's (UTF-8), where no byte of a multi-byte character can be taken
    // for a separator or a dot.
    size_t dot = std::string::npos;
    for (size_t i = 0; i < figurePath.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(figurePath[i]);
        if (c == '/' || c == '\\') {
            dot = std::string::npos;
        } else if (c == '.') {
            dot = i;
        }
    }
    return (dot == std::string::npos ? figurePath : figurePath.substr(0, dot)) + ".tra";
}

bool ExportBac(CQuorvane& scene, const std::string& path, int keyType, float scaleFactor) {
    if (RefuseQuotedNames(scene)) return false;
    const std::vector<int> order = WalkOrder(scene);
    // The figure and its motion replace the old pair together: when either cannot be written,
    // both old files stay as they were.
    std::vector<PendingFile> files;
    {
        TextWriter w;
        if (!w.Open(path)) return false;
        WriteFigure(w, scene, order, scaleFactor);
        if (!w.CloseInto(files)) return false;
    }
    if (keyType == 0 && !scene.models.empty()) {
        TextWriter w;
        if (!w.Open(MotionFilePath(path))) return false;
        WriteMotion(w, scene, order, scaleFactor);
        if (!w.CloseInto(files)) return false;
    }
    return CommitExportFiles(files);
}

// Splitting polygons of more than four corners into triangles, for the model readers.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "scene/Records.h"

namespace darudu_import {

struct Point2 {
    double x, y;
};

inline double Cross(const Point2& a, const Point2& b, const Point2& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// Scratch space for ear clipping, kept between polygons of one import.
struct EarClipper {
    std::vector<Point2> pts;
    std::vector<int> prev, next;

    // Appends corner-position triples (a, b, c), in the polygon's own winding, that cover the
    // polygon. The polygon is flattened onto the plane its Newell normal leans to most and
    // clipped ear by ear; input that leaves no ear (self-crossing or degenerate corners) gets
    // a fan over what is left, so every corner count still yields n - 2 triangles.
    void Triangulate(const std::vector<CVector>& vertices, const CFace& face, std::vector<std::array<int, 3>>& out) {
        const int n = static_cast<int>(face.indices.size());
        double nx = 0, ny = 0, nz = 0;
        for (int i = 0; i < n; ++i) {
            const CVector& a = vertices[static_cast<size_t>(face.indices[i])];
            const CVector& b = vertices[static_cast<size_t>(face.indices[(i + 1) % n])];
            nx += (double(a.y) - b.y) * (double(a.z) + b.z);
            ny += (double(a.z) - b.z) * (double(a.x) + b.x);
            nz += (double(a.x) - b.x) * (double(a.y) + b.y);
        }
        const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
        // Project so that the polygon's winding is counter-clockwise in the plane.
        double sign;
        int axis;
        if (ax >= ay && ax >= az) {
            axis = 0;
            sign = nx < 0 ? -1 : 1;
        } else if (ay >= az) {
            axis = 1;
            sign = ny < 0 ? -1 : 1;
        } else {
            axis = 2;
            sign = nz < 0 ? -1 : 1;
        }
        pts.resize(static_cast<size_t>(n));
        prev.resize(static_cast<size_t>(n));
        next.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const CVector& v = vertices[static_cast<size_t>(face.indices[i])];
            double u, w;
            if (axis == 0) {
                u = v.y, w = v.z;
            } else if (axis == 1) {
                u = v.z, w = v.x;
            } else {
                u = v.x, w = v.y;
            }
            pts[static_cast<size_t>(i)] = {u, w * sign};
            prev[static_cast<size_t>(i)] = (i + n - 1) % n;
            next[static_cast<size_t>(i)] = (i + 1) % n;
        }
        // Ear tests cost O(n) each; a pathological polygon stops clipping after this much work
        // and the rest is fanned, which bounds the time any one face line can take.
        int64_t budget = 4'000'000;
        int remaining = n;
        int i = 0;
        int sinceLastEar = 0;
        const bool flat = ax == 0 && ay == 0 && az == 0;
        while (!flat && remaining > 3 && budget > 0) {
            const int a = prev[static_cast<size_t>(i)];
            const int c = next[static_cast<size_t>(i)];
            if (IsEar(a, i, c, remaining, budget)) {
                out.push_back({a, i, c});
                next[static_cast<size_t>(a)] = c;
                prev[static_cast<size_t>(c)] = a;
                --remaining;
                sinceLastEar = 0;
                i = c;
                continue;
            }
            i = c;
            if (++sinceLastEar >= remaining) break;  // a full turn without an ear
        }
        // Fan over what is left (just the last triangle when clipping went through).
        const int hub = i;
        for (int b = next[static_cast<size_t>(hub)]; next[static_cast<size_t>(b)] != hub; b = next[static_cast<size_t>(b)])
            out.push_back({hub, b, next[static_cast<size_t>(b)]});
    }

private:
    bool Reflex(int k) const {
        return Cross(pts[static_cast<size_t>(prev[static_cast<size_t>(k)])], pts[static_cast<size_t>(k)],
                     pts[static_cast<size_t>(next[static_cast<size_t>(k)])]) <= 0;
    }

    bool IsEar(int a, int b, int c, int remaining, int64_t& budget) const {
        const Point2& pa = pts[static_cast<size_t>(a)];
        const Point2& pb = pts[static_cast<size_t>(b)];
        const Point2& pc = pts[static_cast<size_t>(c)];
        if (Cross(pa, pb, pc) <= 0) return false;
        budget -= remaining;
        // Only a reflex corner can lie inside a convex corner's triangle.
        for (int k = next[static_cast<size_t>(c)]; k != a; k = next[static_cast<size_t>(k)]) {
            const Point2& p = pts[static_cast<size_t>(k)];
            if ((p.x == pa.x && p.y == pa.y) || (p.x == pb.x && p.y == pb.y) || (p.x == pc.x && p.y == pc.y))
                continue;  // a corner repeated where the outline touches itself
            if (!Reflex(k)) continue;
            if (Cross(pa, pb, p) >= 0 && Cross(pb, pc, p) >= 0 && Cross(pc, pa, p) >= 0) return false;
        }
        return true;
    }
};

}  // namespace darudu_import

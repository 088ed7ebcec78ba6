#!/usr/bin/env python3
"""Writes a flat disc of N triangles around one centre vertex, as Metasequoia text
(fan_N.mqo, facet 59.5) and as Wavefront OBJ (fan_N.obj): the mesh whose centre vertex is
shared by every face, the worst case for smoothing that scans the faces around a vertex.

With --tilt the disc lies in a slanted plane, so the faces' computed normals differ in their
last bits instead of all being (0, 0, 1).
"""

import argparse
import math
import os


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", default="/tmp/bench")
    ap.add_argument("--triangles", type=int, default=3000)
    ap.add_argument("--tilt", action="store_true")
    a = ap.parse_args()
    n = a.triangles
    if n < 3:
        ap.error("--triangles must be at least 3")
    os.makedirs(a.out, exist_ok=True)
    # A slanted plane: the disc's x axis tipped up by 30 degrees about y, then turned 20 about x.
    cy, sy = math.cos(math.radians(30)), math.sin(math.radians(30))
    cx, sx = math.cos(math.radians(20)), math.sin(math.radians(20))

    def place(x, y):
        if not a.tilt:
            return x, y, 0.0
        x, z = x * cy, -x * sy
        return x, y * cx - z * sx, y * sx + z * cx

    ring = [place(100 * math.cos(2 * math.pi * i / n), 100 * math.sin(2 * math.pi * i / n)) for i in range(n)]
    name = "fan_%d%s" % (n, "_tilt" if a.tilt else "")
    with open(os.path.join(a.out, name + ".mqo"), "w", newline="") as f:
        f.write("Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n")
        f.write('Object "fan" {\r\n\tfacet 59.5\r\n\tvertex %d {\r\n\t\t0 0 0\r\n' % (n + 1))
        for p in ring:
            f.write("\t\t%.6f %.6f %.6f\r\n" % p)
        f.write("\t}\r\n\tface %d {\r\n" % n)
        for i in range(n):
            f.write("\t\t3 V(0 %d %d)\r\n" % (1 + i, 1 + (i + 1) % n))
        f.write("\t}\r\n}\r\nEof\r\n")
    with open(os.path.join(a.out, name + ".obj"), "w") as f:
        f.write("v 0 0 0\n")
        for p in ring:
            f.write("v %.6f %.6f %.6f\n" % p)
        for i in range(n):
            f.write("f 1 %d %d\n" % (2 + i, 2 + (i + 1) % n))
    print(os.path.join(a.out, name))


if __name__ == "__main__":
    main()

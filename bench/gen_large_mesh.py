#!/usr/bin/env python3
"""Writes one large mesh twice: as a Metasequoia text file (large.mqo) and as Wavefront OBJ
(large.obj with large.mtl), for timing our import against another importer on equal input.

The mesh is a few noisy tori, one per object. A torus grid wraps in both directions, so every
vertex is shared by exactly six triangles, as in a real closed model; every face carries UVs
and a material, and the materials change in runs of faces as they do in modelled objects.
The layout depends only on the seed, so two runs write identical files.
"""

import argparse
import math
import os
import random
import sys
import time

MATERIALS = [
    # name, r, g, b, a, dif, amb, emi, spc, power
    ("body", 0.800, 0.780, 0.760, 1.000, 0.800, 0.600, 0.000, 0.200, 5.00),
    ("metal", 0.420, 0.450, 0.500, 1.000, 0.700, 0.500, 0.000, 0.900, 30.00),
    ("paint", 0.850, 0.120, 0.100, 1.000, 0.800, 0.600, 0.050, 0.400, 12.00),
    ("glass", 0.300, 0.550, 0.800, 0.600, 0.600, 0.400, 0.100, 1.000, 50.00),
    ("rubber", 0.080, 0.080, 0.080, 1.000, 0.900, 0.300, 0.000, 0.050, 2.00),
]


def grid_size(triangles_per_object):
    """Columns and rows of a torus grid with about that many triangles (two per cell)."""
    cells = max(triangles_per_object // 2, 9)
    rows = max(int(round(math.sqrt(cells / 2.0))), 3)
    cols = max(cells // rows, 3)
    return cols, rows


def torus_vertices(rng, cols, rows, major, minor, centre):
    """Positions row by row (row j runs around the tube, column i around the ring)."""
    cx, cy, cz = centre
    cos_i = [math.cos(2.0 * math.pi * i / cols) for i in range(cols)]
    sin_i = [math.sin(2.0 * math.pi * i / cols) for i in range(cols)]
    out = []
    for j in range(rows):
        a = 2.0 * math.pi * j / rows
        ca, sa = math.cos(a), math.sin(a)
        for i in range(cols):
            r = minor * (1.0 + 0.03 * (rng.random() - 0.5))
            ring = major + r * ca
            out.append((cx + ring * cos_i[i], cy + r * sa, cz + ring * sin_i[i]))
    return out


def material_of_row(obj, j, rows):
    """Materials change in bands around the tube, so faces of one material come in runs."""
    band = j * 6 // rows
    return (obj + band) % len(MATERIALS)


def triangles(cols, rows):
    """Yields (row, corners) per triangle; corners are (i, j) grid points before wrapping, so
    the seam faces can take UV 1.0 while their vertex indices wrap to column or row 0."""
    for j in range(rows):
        for i in range(cols):
            a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
            yield j, (a, b, c)
            yield j, (a, c, d)


def write_files(out_dir, total_triangles, objects, seed):
    rng = random.Random(seed)
    cols, rows = grid_size(total_triangles // objects)
    os.makedirs(out_dir, exist_ok=True)
    mqo_path = os.path.join(out_dir, "large.mqo")
    obj_path = os.path.join(out_dir, "large.obj")
    mtl_path = os.path.join(out_dir, "large.mtl")

    # UV numbers per grid column and row, formatted once: there are far fewer than faces.
    u_txt = ["%.5f" % (i / cols) for i in range(cols + 1)]
    v_txt = ["%.5f" % (j / rows) for j in range(rows + 1)]
    uv_txt = [[u_txt[i] + " " + v_txt[j] for j in range(rows + 1)] for i in range(cols + 1)]

    with open(mqo_path, "w", newline="") as mqo, open(obj_path, "w", newline="\n") as obj:
        mqo.write("Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n")
        mqo.write("Scene {\r\n\tpos 0.0000 0.0000 1500.0000\r\n\tlookat 0.0000 0.0000 0.0000\r\n"
                  "\thead -0.5236\r\n\tpich 0.5236\r\n\tortho 0\r\n\tzoom2 5.0000\r\n"
                  "\tamb 0.250 0.250 0.250\r\n}\r\n")
        mqo.write("Material %d {\r\n" % len(MATERIALS))
        for name, r, g, b, a, dif, amb, emi, spc, power in MATERIALS:
            mqo.write('\t"%s" shader(3) col(%.3f %.3f %.3f %.3f) dif(%.3f) amb(%.3f) emi(%.3f) '
                      'spc(%.3f) power(%.2f)\r\n' % (name, r, g, b, a, dif, amb, emi, spc, power))
        mqo.write("}\r\n")

        with open(mtl_path, "w", newline="\n") as mtl:
            for name, r, g, b, a, dif, amb, emi, spc, power in MATERIALS:
                mtl.write("newmtl %s\nKa %.3f %.3f %.3f\nKd %.3f %.3f %.3f\nKs %.3f %.3f %.3f\n"
                          "Ke %.3f %.3f %.3f\nNs %.2f\nd %.3f\nillum 2\n\n"
                          % (name, r * amb, g * amb, b * amb, r * dif, g * dif, b * dif,
                             spc, spc, spc, r * emi, g * emi, b * emi, power, a))
        obj.write("# %d objects, %d triangles\nmtllib large.mtl\n" % (objects, objects * cols * rows * 2))

        v_base = 1   # OBJ indices are 1-based and global over the file
        vt_base = 1
        for o in range(objects):
            centre = ((o % 2) * 900.0 - 450.0, 0.0, (o // 2) * 900.0 - 450.0)
            verts = torus_vertices(rng, cols, rows, 300.0 + 20.0 * o, 90.0 + 10.0 * o, centre)
            vert_txt = ["%.4f %.4f %.4f" % p for p in verts]

            mqo.write('Object "part%d" {\r\n\tdepth 0\r\n\tfolding 0\r\n'
                      '\tscale 1.000000 1.000000 1.000000\r\n\trotation 0.000000 0.000000 0.000000\r\n'
                      '\ttranslation 0.000000 0.000000 0.000000\r\n\tvisible 15\r\n\tlocking 0\r\n'
                      '\tshading 1\r\n\tfacet 59.5\r\n\tcolor %.3f %.3f %.3f\r\n\tcolor_type 0\r\n'
                      % (o + 1, 0.5 + 0.1 * o, 0.7, 0.9 - 0.1 * o))
            mqo.write("\tvertex %d {\r\n" % len(verts))
            mqo.write("".join(["\t\t%s\r\n" % t for t in vert_txt]))
            mqo.write("\t}\r\n")

            obj.write("o part%d\n" % (o + 1))
            obj.write("".join(["v %s\n" % t for t in vert_txt]))
            obj.write("".join(["vt %s\n" % uv_txt[i][j] for j in range(rows + 1) for i in range(cols + 1)]))
            obj.write("s 1\n")

            face_lines = []
            obj_lines = []
            current = -1
            for j, corners in triangles(cols, rows):
                m = material_of_row(o, j, rows)
                (i0, j0), (i1, j1), (i2, j2) = corners
                a = (j0 % rows) * cols + (i0 % cols)
                b = (j1 % rows) * cols + (i1 % cols)
                c = (j2 % rows) * cols + (i2 % cols)
                face_lines.append("\t\t3 V(%d %d %d) M(%d) UV(%s %s %s)\r\n"
                                  % (a, b, c, m, uv_txt[i0][j0], uv_txt[i1][j1], uv_txt[i2][j2]))
                if m != current:
                    obj_lines.append("usemtl %s\n" % MATERIALS[m][0])
                    current = m
                # OBJ faces wind the other way round from Metasequoia's for the same front side.
                ta = vt_base + j0 * (cols + 1) + i0
                tb = vt_base + j1 * (cols + 1) + i1
                tc = vt_base + j2 * (cols + 1) + i2
                obj_lines.append("f %d/%d %d/%d %d/%d\n" % (v_base + c, tc, v_base + b, tb, v_base + a, ta))
            mqo.write("\tface %d {\r\n" % (cols * rows * 2))
            mqo.write("".join(face_lines))
            mqo.write("\t}\r\n}\r\n")
            obj.write("".join(obj_lines))
            v_base += len(verts)
            vt_base += (cols + 1) * (rows + 1)
        mqo.write("Eof\r\n")
    return mqo_path, obj_path, objects * cols * rows * 2, objects * cols * rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="/tmp/bench", help="output folder (default /tmp/bench)")
    parser.add_argument("--triangles", type=int, default=1_000_000, help="about this many triangles")
    parser.add_argument("--objects", type=int, default=4)
    parser.add_argument("--seed", type=int, default=20240531)
    args = parser.parse_args()
    if args.objects < 1 or args.triangles < 18 * args.objects:
        sys.exit("need at least one object and 18 triangles per object")
    start = time.monotonic()
    mqo, obj, tris, verts = write_files(args.out, args.triangles, args.objects, args.seed)
    print("%s: %d bytes\n%s: %d bytes\n%d objects, %d triangles, %d vertices, %.1f s"
          % (mqo, os.path.getsize(mqo), obj, os.path.getsize(obj), args.objects, tris, verts,
             time.monotonic() - start))


if __name__ == "__main__":
    main()

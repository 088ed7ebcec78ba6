#!/bin/sh
# Writes every export type with every option combination the command line accepts for it from
# one animated multi-model project, so that two builds can be compared file by file:
#   scripts/export-matrix.sh build/darudu-cli OUT_DIR [PROJECT.trm]
# Without a project, one is made from the example arm and the cube: a four-level chain plus a
# loose part, two animations with keys of every kind, a texture-free and a mirrored model.
set -eu
cli=$1
out=$2
mkdir -p "$out"
here=$(cd "$(dirname "$0")/.." && pwd)
project=${3:-}
if [ -z "$project" ]; then
    project=$out/matrix.trm
    "$cli" run "$here/examples/arm.mqo" "$here/examples/cube.mqo" -o "$project" -e \
        "parent 1 0; parent 2 1; parent 3 2; select 1; rot 0 0 -20; 32787; select 2; rot 0 0 60; 32787;
         frame 30; select 1; rot 10 0 25; 32787; select 2; rot 0 15 -50; scale 1 1.5 1; 32787;
         select 4; pos 20 -5 3; 32787; 32850; animation 1; last 40; select 3; rot 0 90 0; 32787;
         frame 20; pos 3 2 1; 32787; select 0; scale 2 2 2; 32787" >/dev/null
fi
"$cli" formats >"$out/formats.txt"
for f in mqa as dae x bac java js stage3d marevo3d fbx trba webgpu gltf glb; do
    for k in move-rotate-scale matrix nothing; do
        for uv in --uv --no-uv; do
            for s in 1 2.5; do
                for fl in "" cs4 flex; do
                    flash=""
                    [ -n "$fl" ] && flash="--flash $fl"
                    name=$f-$k$uv-$s${fl:+-$fl}
                    mkdir -p "$out/$name"
                    # shellcheck disable=SC2086
                    if ! "$cli" export "$project" -o "$out/$name/scene.$f" --format $f --key-type $k $uv \
                        --scale $s $flash >"$out/$name/stdout" 2>"$out/$name/stderr"; then
                        # refused combinations are part of the comparison too
                        echo "exit $?" >>"$out/$name/stderr"
                    fi
                done
            done
        done
    done
done

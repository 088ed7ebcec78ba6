// Loads one exported .gltf, .glb, .dae or .fbx file with three.js's own loader, as a web page
// would, and prints what arrived as JSON on standard output:
//   names      every object's name, depth first from the loaded scene (the scene itself left out)
//   triangles  the triangles of every mesh together
//   clips      every animation clip: name, duration (s), number of tracks
//   textures   the image URLs the loader asked for, in order
//   samples    with --times T0,T1,...: per clip, per time, every named object's world matrix
//              (column-major, as three.js keeps it, relative to the loaded scene, which carries
//              the file's unit and up axis) after an AnimationMixer set that clip to
//              that time; with --relative-to NAME, relative to that object instead (a reader's
//              own root that carries the unit)
// Exit status 0 when the file loaded, 2 (with the reason on standard error) when it did not.
import fs from 'node:fs';
import path from 'node:path';
import { DOMParser } from '@xmldom/xmldom';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { ColladaLoader } from 'three/examples/jsm/loaders/ColladaLoader.js';
import { FBXLoader } from 'three/examples/jsm/loaders/FBXLoader.js';

// Node has no DOM: the COLLADA loader parses with the standard DOMParser interface, and the
// image loader makes an <img>. The image here only records its URL and reports a load, so
// textures resolve without a browser.
globalThis.DOMParser = DOMParser;
globalThis.self ||= globalThis;
// Reading the glTF buffer (a data: URI) reports progress with a browser event class.
globalThis.ProgressEvent ||= class ProgressEvent {
    constructor(type, init = {}) {
        this.type = type;
        Object.assign(this, init);
    }
};
class StubImage {
    constructor() { this.listeners = {}; this.width = 1; this.height = 1; }
    addEventListener(type, fn) { (this.listeners[type] ||= []).push(fn); }
    removeEventListener(type, fn) { this.listeners[type] = (this.listeners[type] || []).filter((f) => f !== fn); }
    set src(url) { this._src = url; setTimeout(() => (this.listeners.load || []).forEach((f) => f.call(this, {})), 0); }
    get src() { return this._src; }
}
globalThis.document = {
    createElementNS: (ns, name) => (name === 'img' ? new StubImage() : { style: {}, getContext: () => null }),
};
// The loaders report unsupported details through console.warn; they are not failures here, and
// standard output carries the report only.
const warnings = [];
console.warn = (...args) => warnings.push(args.map(String).join(' '));

function fail(why) {
    process.stderr.write(String(why) + '\n');
    process.exit(2);
}

const args = process.argv.slice(2);
const file = args[0];
let times = null;
let relativeTo = null;
for (let i = 1; i < args.length; ++i) {
    if (args[i] === '--times') times = args[++i].split(',').map(Number);
    else if (args[i] === '--relative-to') relativeTo = args[++i];
}
if (!file) fail('usage: node load.mjs FILE [--times T0,T1,...]');

const textures = [];
const manager = new THREE.LoadingManager();
manager.setURLModifier((url) => {
    if (!url.startsWith('data:')) textures.push(url);
    return url;
});

const base = path.dirname(path.resolve(file)) + '/';
const ext = path.extname(file).toLowerCase();

function toArrayBuffer(buf) {
    return buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.byteLength);
}

async function load() {
    let bytes;
    try {
        bytes = fs.readFileSync(file);
    } catch (e) {
        fail(e);
    }
    if (ext === '.gltf' || ext === '.glb') {
        const loader = new GLTFLoader(manager);
        // The external .bin is read from disk; the loader fetches relative URIs through
        // FileLoader, which in Node goes through fetch and cannot reach a plain path.
        const gltfBytes = ext === '.glb' ? toArrayBuffer(bytes) : bytes.toString('utf8');
        if (ext === '.gltf') {
            const json = JSON.parse(gltfBytes);
            for (const b of json.buffers || []) {
                if (b.uri && !b.uri.startsWith('data:')) {
                    const bin = fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(b.uri)));
                    b.uri = 'data:application/octet-stream;base64,' + bin.toString('base64');
                }
            }
            const gltf = await loader.parseAsync(JSON.stringify(json), base);
            return { scene: gltf.scene, animations: gltf.animations };
        }
        const gltf = await loader.parseAsync(gltfBytes, base);
        return { scene: gltf.scene, animations: gltf.animations };
    }
    if (ext === '.dae') {
        const result = new ColladaLoader(manager).parse(bytes.toString('utf8'), base);
        // The loader keeps the clips on the scene it returns as well as beside it.
        return { scene: result.scene, animations: result.scene.animations || [] };
    }
    if (ext === '.fbx') {
        const group = new FBXLoader(manager).parse(toArrayBuffer(bytes), base);
        return { scene: group, animations: group.animations || [] };
    }
    fail('not a file type this script reads: ' + file);
}

function triangles(object) {
    let count = 0;
    object.traverse((o) => {
        if (!o.isMesh) return;
        const g = o.geometry;
        if (g.index) count += g.index.count / 3;
        else if (g.attributes.position) count += g.attributes.position.count / 3;
    });
    return count;
}

function names(root) {
    const out = [];
    root.traverse((o) => {
        if (o !== root) out.push(o.name);
    });
    return out;
}

function samples(scene, animations) {
    const out = [];
    for (const clip of animations) {
        const mixer = new THREE.AnimationMixer(scene);
        // Played once and held at its end, so that the time of the last frame does not wrap
        // round to the first.
        const action = mixer.clipAction(clip);
        action.setLoop(THREE.LoopOnce, 1);
        action.clampWhenFinished = true;
        action.play();
        const perTime = [];
        for (const t of times) {
            mixer.setTime(t);
            scene.updateMatrixWorld(true);
            // Relative to the loaded scene: a loader puts the file's unit and up axis on it.
            const root = relativeTo === null ? scene : scene.getObjectByName(relativeTo);
            if (!root) fail('no object named ' + relativeTo);
            const rootInverse = root.matrixWorld.clone().invert();
            const worlds = {};
            scene.traverse((o) => {
                if (o !== scene && o.name)
                    worlds[o.name] = new THREE.Matrix4().multiplyMatrices(rootInverse, o.matrixWorld).elements.slice();
            });
            perTime.push(worlds);
        }
        mixer.stopAllAction();
        mixer.uncacheRoot(scene);
        out.push(perTime);
    }
    return out;
}

try {
    const { scene, animations } = await load();
    // Let the stub images report their loads before the report is made.
    await new Promise((resolve) => setTimeout(resolve, 10));
    const report = {
        names: names(scene),
        triangles: triangles(scene),
        clips: animations.map((c) => ({ name: c.name, duration: c.duration, tracks: c.tracks.length })),
        textures,
        warnings,
    };
    if (times) report.samples = samples(scene, animations);
    process.stdout.write(JSON.stringify(report) + '\n');
} catch (e) {
    fail(e && e.stack ? e.stack : e);
}

// A stand-in for the JavaScript engine that the generated WebGL and WebGPU model classes are
// written for: it declares just what the generated code calls, checks the number and kind of
// arguments of every call, and counts them. It evaluates one generated file, constructs its
// model class once and prints the counts as JSON.
//
// Usage: node js_engine_stub.js FILE.js CLASSNAME
'use strict';
const fs = require('fs');
const vm = require('vm');

const [file, className] = process.argv.slice(2);
const counts = {
  init: 0, materials: 0, textures: 0, textureNames: [], boneVertices: 0, vertices: 0,
  boneTriangles: 0, triangles: 0, matrices: 0, matrix2: 0, matrix3: 0, initBuffers: 0,
  boneModel: 0, model: 0, maxIndex: -1, maxModel: -1,
};

function fail(message) {
  throw new Error(message);
}
function numbers(args, n, what) {
  if (args.length !== n) fail(`${what}: ${args.length} arguments, expected ${n}`);
  for (const a of args) if (typeof a !== 'number' || !Number.isFinite(a)) fail(`${what}: not a number: ${a}`);
}
function integers(args, what) {
  for (const a of args) if (!Number.isInteger(a)) fail(`${what}: not an integer: ${a}`);
}

const engine = {
  init() { counts.init++; },
  setMaterial(...args) {
    const texture = args.length === 10 ? args.pop() : undefined;
    numbers(args, 9, 'setMaterial');
    if (texture !== undefined) {
      if (!texture || texture.kind !== 'texture') fail('setMaterial: the tenth value is not a texture');
      counts.textures++;
    }
    counts.materials++;
  },
  setB(...args) {
    numbers(args, 10, 'setB');
    integers([args[6], args[9]], 'setB');
    counts.maxModel = Math.max(counts.maxModel, args[9]);
    counts.boneVertices++;
  },
  setV(...args) {
    numbers(args, 9, 'setV');
    integers([args[6]], 'setV');
    counts.vertices++;
  },
  setBI(...args) {
    numbers(args, 3, 'setBI');
    integers(args, 'setBI');
    counts.maxIndex = Math.max(counts.maxIndex, ...args);
    counts.boneTriangles++;
  },
  setI(...args) {
    numbers(args, 3, 'setI');
    integers(args, 'setI');
    counts.maxIndex = Math.max(counts.maxIndex, ...args);
    counts.triangles++;
  },
  setMatrix(m, ...rest) {
    if (rest.length || !Array.isArray(m)) fail('setMatrix: expected one array');
    numbers(m, 16, 'setMatrix');
    counts.matrices++;
  },
  setMatrix2() { counts.matrix2++; },
  setMatrix3() { counts.matrix3++; },
  initBuffers() { counts.initBuffers++; },
};

// The WebGL file sets its prototype to `new BoneModel3D()` or `new Model3D()`; the WebGPU file
// extends Model3D and calls super().
function BoneModel3D() { counts.boneModel++; }
BoneModel3D.prototype = Object.create(engine);
class Model3D {
  constructor() { counts.model++; }
}
Object.assign(Model3D.prototype, engine);

globalThis.BoneModel3D = BoneModel3D;
globalThis.Model3D = Model3D;
globalThis.initTexture = (name) => {
  if (typeof name !== 'string') fail('initTexture: not a string');
  counts.textureNames.push(name);
  return { kind: 'texture', name };
};

// Latin-1 keeps every byte one character, so multi-byte names cannot disturb the reading.
const source = fs.readFileSync(file, 'latin1');
const Ctor = vm.runInThisContext(`${source}\n;${className};`, { filename: file });
new Ctor();
process.stdout.write(JSON.stringify(counts) + '\n');

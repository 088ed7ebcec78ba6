// The engine writers' frame matrices: every model's world matrix at every frame of every
// animation, as the run-time engines multiply them (local matrix times its ancestors' local
// matrices, innermost first).
#pragma once

#include "scene/Math.h"

class CQuorvane;
class CAnimation;
struct CVector;

// The local matrix of frame record `r` of a model whose pivot is `pivot`, for the engines:
// T(-Q) * S(scale) * R(rotation) * T(position + Q) with Q = scaleFactor * pivot. The key
// translation is not scaled. Like the viewport's pose matrices it leaves the result in
// r.matrix as well.
Matrix4 EngineLocalMatrix(CAnimation& r, const CVector& pivot, float scaleFactor);

// Fills every model's frameMatrices[animation][frame] (one list per animation name, one slot
// per frame record of the model's own track) with its world matrix. The matrices of all
// models at one frame come from a single walk of the traversal list with the scene's matrix
// stack; a model whose track lacks a frame that another model has counts as resting (the
// default record) at it, for its children's sake. A model the traversal list never enters
// keeps the identity. The caller releases them with ReleaseFrameMatrices after writing.
void BuildFrameMatrices(CQuorvane& scene, float scaleFactor);
void ReleaseFrameMatrices(CQuorvane& scene);

// Row-vector single-precision matrix math with the conventions of the Direct3D extension
// library: a point p becomes p * M, A * B applies A first, translation lives in the last row.
#pragma once

#include <cstddef>
#include <vector>

// Degrees to radians, as a single-precision constant (not the exact value of pi / 180).
inline constexpr float kDegToRad = 0.017453292f;

struct Matrix4 {
    float m[4][4];
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    bool operator==(const Matrix4& o) const;
};

Matrix4 MatrixIdentity();
Matrix4 MatrixTranslation(float x, float y, float z);
Matrix4 MatrixScaling(float x, float y, float z);
Matrix4 MatrixRotationX(float radians);
Matrix4 MatrixRotationY(float radians);
Matrix4 MatrixRotationZ(float radians);
// a * b: a first, then b.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// General inverse; returns false (and leaves out untouched) when the matrix is singular.
bool MatrixInverse(const Matrix4& in, Matrix4& out);

// Transforms the point (x, y, z, 1) and divides by w.
void TransformCoord(const Matrix4& m, float x, float y, float z, float out[3]);

// The scene's matrix stack: the top is what a hierarchy walk reads.
class MatrixStack {
public:
    MatrixStack();
    void LoadIdentity();
    void Push();  // pushes a copy of the top
    void Pop();   // never pops the last entry
    // top := m * top, the parent-relative composition used by the hierarchy walk.
    void MultMatrixLocal(const Matrix4& m);
    void LoadMatrix(const Matrix4& m);
    const Matrix4& Top() const { return stack_.back(); }
    size_t Depth() const { return stack_.size(); }

private:
    std::vector<Matrix4> stack_;
};

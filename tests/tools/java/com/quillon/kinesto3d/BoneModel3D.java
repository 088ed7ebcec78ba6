// Stand-in for the kinesto3d engine's bone model base class: just what the generated model classes
// call, so that javac can check them.
package com.quillon.kinesto3d;

public class BoneModel3D {
    protected void addB(double x, double y, double z, int model) {}
    protected void addI(int a, int b, int c) {}
    protected void addUV(double u, double v) {}
    protected void addA3() {}
    protected void addA2() {}
    protected void addA(double m11, double m12, double m13, double m14, double m21, double m22, double m23, double m24,
                        double m31, double m32, double m33, double m34, double m41, double m42, double m43, double m44) {}
    protected void init() {}
}

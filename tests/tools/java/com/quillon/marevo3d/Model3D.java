// Stand-in for the marevo3d engine's static model base class: just what the generated model
// classes call, so that javac can check them.
package com.quillon.marevo3d;

public class Model3D {
    protected void addV(double x, double y, double z) {}
    protected void addI(int a, int b, int c) {}
    protected void addUV(double u, double v) {}
    protected void init() {}
}

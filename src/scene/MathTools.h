#pragma once
// The one vector record of the system and the operations the scene, the
// face normals, the camera and the renderer share. None of them reads or
// writes `w`.

struct T3DVector {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;
};

void MakeVector(T3DVector& target, double x, double y, double z);
// R must not be A or B: each component is stored before the next is formed.
void CrossProduct(const T3DVector& a, const T3DVector& b, T3DVector& r);
double DotProduct(const T3DVector& a, const T3DVector& b);
double VectorLength(const T3DVector& a);
// Leaves a zero-length vector as it is.
void NormalizeVector(T3DVector& a);

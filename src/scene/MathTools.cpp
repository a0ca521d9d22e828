/*
 * Does the basic arithmetic on the x, y and z of vectors in double precision.
 */
#include "scene/MathTools.h"

#include <cmath>

void MakeVector(T3DVector& target, double x, double y, double z) {
  target.x = x;
  target.y = y;
  target.z = z;
}

// The order of a and b sets the sign: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
void CrossProduct(const T3DVector& a, const T3DVector& b, T3DVector& r) {
  r.x = a.y * b.z - a.z * b.y;
  r.y = a.z * b.x - a.x * b.z;
  r.z = a.x * b.y - a.y * b.x;
}

double DotProduct(const T3DVector& a, const T3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double VectorLength(const T3DVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

void NormalizeVector(T3DVector& a) {
  const double length = VectorLength(a);
  // Dividing by a zero length would turn the components into NaN.
  if (length == 0) return;
  a.x /= length;
  a.y /= length;
  a.z /= length;
}

/*
 * Derives the view axes and matrix from the camera's position and target, with y as up.
 */
#include "scene/Structure3D.h"

void T3DScene::InitRenderState() {
  MakeVector(CamPosition, 0, 0, 100);
  MakeVector(CamTarget, 0, 0, 0);
  MakeVector(LightPosition, 0, 0, 30);
  MakeVector(LightTarget, 0, 0, 0);
  // Null arguments keep the vectors just set and only rebuild the axes, so this comes last.
  SetCamera(nullptr, nullptr);
}

void T3DScene::SetCamera(const T3DVector* position, const T3DVector* target) {
  if (position) CamPosition = *position;
  if (target) CamTarget = *target;
  T3DVector d;
  MakeVector(d, CamTarget.x - CamPosition.x, CamTarget.y - CamPosition.y, CamTarget.z - CamPosition.z);
  NormalizeVector(d);
  CamDirection = d;
  T3DVector up;
  MakeVector(up, 0, 1, 0);
  // The starting view along (0, 0, -1) gives right (1, 0, 0), then down (0, -1, 0).
  CrossProduct(CamDirection, up, CamRight);
  NormalizeVector(CamRight);
  CrossProduct(CamDirection, CamRight, CamDown);
  NormalizeVector(CamDown);
  const T3DVector* columns[3] = {&CamRight, &CamDown, &CamDirection};
  for (int j = 0; j < 3; ++j) {
    ViewMatrix[0][j] = columns[j]->x;
    ViewMatrix[1][j] = columns[j]->y;
    ViewMatrix[2][j] = columns[j]->z;
  }
}

#pragma once
// Materials that leave what they cover black: the renderer and the handheld
// start every face and segment from the integer channels of Kd, which stay
// at zero until a colour statement sets them, and only a loaded diffuse
// texture takes their place on a face.
#include <string>

#include "scene/ObjectView.h"
#include "scene/Structure3D.h"

// No colour statement reached its Kd, whose channels are zero, and no
// diffuse texture was loaded.
bool LacksColour(const TMaterial& material);

// "Material \"a\" has no colour (no Kd) and no texture: drawn black." for
// the materials that lack a colour and cover some face or polyline, in
// material order; empty when there is none. Material 0, "default", is left
// out: the stream stores no entry for it and names it -1, which leaves its
// colour to the handheld.
std::string NoColourWarning(const T3DScene& scene);
// The same for the object an export writes.
std::string NoColourWarning(const TObjectView& object);

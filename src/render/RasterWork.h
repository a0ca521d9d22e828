#pragma once
// Working storage of the rasterizer, owned by the scene and reused by every
// frame so that drawing allocates nothing.
struct TRasterWork {};

// obj_reference_load FILE: reads an OBJ file once with tinyobjloader and
// prints its counts, the whole-process reference that `vu3d info FILE` is
// timed against. The faces are kept as written, as the scene keeps them,
// and the materials are read from beside the file.
#include <cstdio>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: obj_reference_load FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), folder.c_str(), false)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), err.c_str());
    return 1;
  }
  size_t faces = 0;
  for (const tinyobj::shape_t& shape : shapes) faces += shape.mesh.num_face_vertices.size();
  std::printf("%zu vertices, %zu texture coordinates, %zu normals, %zu faces, %zu groups, %zu materials\n",
              attrib.vertices.size() / 3, attrib.texcoords.size() / 2, attrib.normals.size() / 3, faces,
              shapes.size(), materials.size());
  return 0;
}

# The reference OBJ loader the import benchmark measures against.
find_package(tinyobjloader CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE tinyobjloader::tinyobjloader)

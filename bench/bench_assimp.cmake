# The isolated read starts the command-line program's reader mode.
add_dependencies(${name} vu3d)
target_compile_definitions(${name} PRIVATE VU3D_CLI="$<TARGET_FILE:vu3d>")
# The in-process reads link the Assimp reader itself.
target_link_libraries(${name} PRIVATE vu3d_assimp_reader)

# The isolated read starts the command-line program's reader mode.
add_dependencies(${name} vu3d)
target_compile_definitions(${name} PRIVATE VU3D_CLI="$<TARGET_FILE:vu3d>")

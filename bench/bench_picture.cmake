# stb_image_write, the comparison the PNG benchmark measures against.
target_include_directories(${name} SYSTEM PRIVATE /usr/include/stb)

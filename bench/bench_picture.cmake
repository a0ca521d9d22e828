# stb_image_write, the comparison the PNG benchmark measures against.
target_include_directories(${name} SYSTEM PRIVATE /usr/include/stb)
# The largest picture of Assimp's spider model, when the test models are known.
if(VU3D_TESTMODELS)
  target_compile_definitions(${name} PRIVATE VU3D_TESTMODELS="${VU3D_TESTMODELS}")
endif()

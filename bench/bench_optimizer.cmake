# The literal optimizer steps the fast one is measured against.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

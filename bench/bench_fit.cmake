# The generated models the fitting tests use.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/process)

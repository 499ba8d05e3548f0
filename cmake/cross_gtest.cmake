# GoogleTest for the target of a cross build, made from the sources Debian
# ships: the packaged libraries are built for the host only. It defines the
# same GTest::gtest, GTest::gtest_main and GTest::gmock the native build finds.
set(KR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for a cross build")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
# The framework is not the project's code: it is built with its own warning
# flags, not ours made errors, and its headers are system headers to us.
get_directory_property(kr_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${KR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kr_saved_options}")

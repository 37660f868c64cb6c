# Every module's headers are included as "<folder>/<file>.h". A module does not
# get the whole of src/ as its include path: it gets a directory of its own in
# the build tree that holds one link, named like its folder, to that folder.
# A target therefore sees the headers of the modules it links and no others,
# and an include that reaches past the layering fails to compile.
set(QB_INCLUDE_ROOT "${PROJECT_BINARY_DIR}/include")

function(qb_include_root name dir out)
  set(_root "${QB_INCLUDE_ROOT}/${name}")
  get_filename_component(_parent "${_root}/${dir}" DIRECTORY)
  file(MAKE_DIRECTORY "${_parent}")
  if(NOT IS_SYMLINK "${_root}/${dir}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${dir}" "${_root}/${dir}" SYMBOLIC)
  endif()
  set(${out} "${_root}" PARENT_SCOPE)
endfunction()

# One static library per source folder, built from every .cpp in it, so a new
# file needs no build edit; the modules listed after the folder are the ones
# it may include. A folder without sources is an interface library that only
# carries its include root and dependencies.
function(qb_module name dir)
  qb_include_root(${name} ${dir} _root)
  file(GLOB _srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC "${_root}")
    if(ARGN)
      target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${_root}")
    if(ARGN)
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

# Lets a target include a module's own headers without linking the module or
# seeing what the module builds on; for header-only pieces such as the
# parameter id derivation that tools share with the host glue.
function(qb_use_headers target module)
  target_include_directories(${target} PRIVATE "${QB_INCLUDE_ROOT}/${module}")
endfunction()

# Parsing GoogleTest's header is most of what compiling a test file costs, so
# in an unoptimised build every test program reuses one precompiled copy of
# it, made by a program of its own with the flags every test file gets (a
# precompiled header only serves compiles whose code generation options
# match). Optimised builds parse it each time: GCC then loses track of which
# of the header's lines are the system's, and the optimiser's warnings (array
# bounds, string overflows) fire inside the standard library.
function(qb_test_pch target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  if(NOT TARGET qb_test_pch)
    set(_main "${PROJECT_BINARY_DIR}/qb_test_pch_main.cpp")
    file(CONFIGURE OUTPUT "${_main}" CONTENT "int main() { return 0; }\n")
    add_executable(qb_test_pch EXCLUDE_FROM_ALL "${_main}")
    target_link_libraries(qb_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(qb_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM qb_test_pch)
endfunction()

# One test program per test folder, built from every .cpp in it but those that
# a support library (QB_TEST_SUPPORT_SOURCES) compiles for tests and tools.
function(qb_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(QB_TEST_SUPPORT_SOURCES)
    list(REMOVE_ITEM _srcs ${QB_TEST_SUPPORT_SOURCES})
  endif()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  qb_test_pch(${name})
  # Labelled by program, so a build of a few programs can run just theirs.
  # The graphics driver keeps no shader cache in tests: its writer thread,
  # still ending as a process exits, has crashed the leak checker's scan, and
  # tests have no business filling the user's cache folder.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true")
endfunction()

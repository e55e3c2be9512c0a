# Build helpers shared by every folder.

find_package(LAPACK REQUIRED)
find_package(BLAS REQUIRED)
find_package(Threads REQUIRED)

# vosk_library(name folder...) : a static library of every .cpp in the folders.
function(vosk_library name)
  set(srcs "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${stub} "")
    list(APPEND srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC VOSK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

# vosk_gtest(name LIBS lib... SOURCES file...) : one GoogleTest executable registered with CTest.
function(vosk_gtest name)
  cmake_parse_arguments(T "" "" "LIBS;SOURCES" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VOSK_NIST_DATA="${CMAKE_SOURCE_DIR}/tests/fixtures/nist"
    VOSK_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "VOSK_DATA_DIR=${CMAKE_SOURCE_DIR}/data")
endfunction()

# vosk_library_soname(var name dirs fallback) : the name by which the shared library `name`
# is loaded at run time (libname.so.N, from the file its development link points at), or
# the fallback when that file is not found.
function(vosk_library_soname var name dirs fallback)
  find_library(vosk_soname_${name} NAMES ${name} HINTS ${dirs})
  set(soname ${fallback})
  if(vosk_soname_${name})
    file(REAL_PATH "${vosk_soname_${name}}" real)
    get_filename_component(file "${real}" NAME)
    string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" found "${file}")
    if(found)
      set(soname ${found})
    endif()
  endif()
  set(${var} ${soname} PARENT_SCOPE)
endfunction()

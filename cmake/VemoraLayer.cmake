# vemora_layer(name dir [RECURSE] DEPS ...)
# A layer is every .cpp under its folder (subfolders too with RECURSE). A folder that holds
# another layer's folder is not recursed into (src/export holds common/, csv/, office/, xls/ and
# pdf/, one layer each), so a plain glob is enough and nobody has to edit CMake lists to add a
# source file.
function(vemora_layer name dir)
  cmake_parse_arguments(L "RECURSE" "" "DEPS" ${ARGN})
  if(L_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  list(FILTER srcs EXCLUDE REGEX "library_entry\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vemora_${name} STATIC ${srcs})
  target_include_directories(vemora_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vemora_${name} PUBLIC ${L_DEPS})
endfunction()

# vemora_tests(name dir LIBS ... [LABELS ...])
# One GoogleTest executable per test folder; every .cpp in it is a test file.
function(vemora_tests name dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VEMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VEMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

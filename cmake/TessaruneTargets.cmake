# Small helpers so that each folder's CMakeLists states only its name, its
# sources, the lower layers it needs and its test-only needs.

# tq_library(NAME SOURCES ... [DEPS ...] [WX])
# A static library for one folder. The folder itself is the include root of
# the whole tree, so headers are included as "core/Image16.h".
function(tq_library name)
  cmake_parse_arguments(ARG "WX" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_WX)
    target_link_libraries(${name} PUBLIC tq_wx)
  endif()
endfunction()

# Window layers share one imported wxWidgets target.
function(tq_define_wx_target)
  if(NOT TARGET tq_wx)
    add_library(tq_wx INTERFACE)
    target_include_directories(tq_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(tq_wx INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(tq_wx INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(tq_wx INTERFACE ${wxWidgets_LIBRARIES})
  endif()
endfunction()

# tq_gtest(NAME SOURCES ... [DEPS ...])
# One GoogleTest executable per test folder, registered as three CTest
# entries by test name:
#   NAME          every test except the two groups below
#   NAME.mariadb  tests whose parameter name ends in "/MariaDB" (label mariadb)
#   NAME.gui      suites whose name ends in "Gui" (label gui, needs a display)
function(tq_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tq_test_support GTest::gtest GTest::gmock)
  set(data_dir ${PROJECT_SOURCE_DIR}/../shared/data)
  add_test(NAME ${name}
           COMMAND ${name} --gtest_filter=-*/MariaDB:*Gui.*:*Gui/*
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name}.mariadb
           COMMAND ${name} --gtest_filter=*/MariaDB
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # Experiment locks are named locks of the whole server, so two executables
  # testing on the one private server at once would see each other's locks.
  set_tests_properties(${name}.mariadb PROPERTIES LABELS mariadb RESOURCE_LOCK mariadb_server)
  add_test(NAME ${name}.gui
           COMMAND ${name} --gtest_filter=*Gui.*:*Gui/*
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name}.gui PROPERTIES LABELS gui)
  # An executable with no tests of a group passes that group trivially.
endfunction()

# Fails the build when one of the given folders includes a wxWidgets header:
# those layers must stay usable without a GUI.
function(tq_check_no_wx)
  set(dirs "")
  foreach(d ${ARGN})
    list(APPEND dirs ${PROJECT_SOURCE_DIR}/${d})
  endforeach()
  add_custom_target(check_no_wx ALL
    COMMAND ${CMAKE_COMMAND} "-DDIRS=${dirs}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoWx.cmake
    COMMENT "Checking that the GUI-free layers do not include wxWidgets"
    VERBATIM)
endfunction()

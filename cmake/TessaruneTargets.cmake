# Small helpers so that each folder's CMakeLists states only its name, its
# sources, the lower layers it needs and its test-only needs.

# tq_library(NAME SOURCES ... [DEPS ...] [WX])
# A static library for one folder. The folder itself is the include root of
# the whole tree, so headers are included as "core/base/Image16.h".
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

# Window tests start through this script, which puts them on the display
# CTest gave them.
set(TQ_ON_DISPLAY bash ${PROJECT_SOURCE_DIR}/tests/support/on_display.sh)

# tq_gtest(NAME SOURCES ... [DEPS ...] [SHARDS n])
# One GoogleTest executable per test folder, registered as three CTest
# entries by test name:
#   NAME          every test except the two groups below
#   NAME.mariadb  tests whose parameter name ends in "/MariaDB" (label mariadb)
#   NAME.gui      suites whose name ends in "Gui" (label gui, needs a display)
# With SHARDS n (n > 1) the first group is n entries NAME.shard1 .. NAME.shardn
# instead, GoogleTest's shards of it (each test in exactly one), which CTest
# runs side by side on several cores. GUI_SHARDS n does the same for
# NAME.gui (NAME.gui.shard1 ..), each shard on a display of its own.
function(tq_gtest name)
  cmake_parse_arguments(ARG "" "SHARDS;GUI_SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tq_test_support GTest::gtest GTest::gmock)
  set(data_dir ${PROJECT_SOURCE_DIR}/../shared/data)
  if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}.shard${number}
               COMMAND ${name} --gtest_filter=-*/MariaDB:*Gui.*:*Gui/*
               WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${name}.shard${number} PROPERTIES
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    add_test(NAME ${name}
             COMMAND ${name} --gtest_filter=-*/MariaDB:*Gui.*:*Gui/*
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  add_test(NAME ${name}.mariadb
           COMMAND ${name} --gtest_filter=*/MariaDB-*Gui.*:*Gui/*
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # Experiment locks are named locks of the whole server, so two executables
  # testing on the one private server at once would see each other's locks.
  set_tests_properties(${name}.mariadb PROPERTIES LABELS mariadb RESOURCE_LOCK mariadb_server)
  # Window tests get an X display of their own (tools/test hands out a few):
  # two on one display would overlap and a screenshot of one would show the
  # other.
  if(ARG_GUI_SHARDS AND ARG_GUI_SHARDS GREATER 1)
    math(EXPR last "${ARG_GUI_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}.gui.shard${number}
               COMMAND ${TQ_ON_DISPLAY} $<TARGET_FILE:${name}> --gtest_filter=*Gui.*:*Gui/*-*/MariaDB
               WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${name}.gui.shard${number} PROPERTIES LABELS gui RESOURCE_GROUPS x_displays:1
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_GUI_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    add_test(NAME ${name}.gui
             COMMAND ${TQ_ON_DISPLAY} $<TARGET_FILE:${name}> --gtest_filter=*Gui.*:*Gui/*-*/MariaDB
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name}.gui PROPERTIES LABELS gui RESOURCE_GROUPS x_displays:1)
  endif()
  # Window tests on the server need both: a display and the server.
  add_test(NAME ${name}.gui.mariadb
           COMMAND ${TQ_ON_DISPLAY} $<TARGET_FILE:${name}> --gtest_filter=*Gui.*/MariaDB:*Gui/*/MariaDB
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name}.gui.mariadb PROPERTIES LABELS "gui;mariadb" RESOURCE_GROUPS x_displays:1
                       RESOURCE_LOCK mariadb_server)
  # An executable with no tests of a group passes that group trivially.
endfunction()

# tq_check_layers(FLOORS ... WINDOW_FREE ... [TOPICS folder TOPIC_ORDER ...
#                 BACK_EDGES file])
# Fails the build when a file includes a header of a floor above its own, or
# when a file of a WINDOW_FREE floor includes wxWidgets (those layers must
# stay usable without a GUI). Inside TOPICS the topic folders are floors too,
# in TOPIC_ORDER lowest first; an include that runs back up fails unless
# BACK_EDGES lists it with its reason, and an entry of that list that no
# longer names a back edge fails as well. The check counts the includes
# between topics and lists them in <build>/layer-topic-includes.txt.
function(tq_check_layers)
  cmake_parse_arguments(ARG "" "TOPICS;BACK_EDGES" "FLOORS;WINDOW_FREE;TOPIC_ORDER" ${ARGN})
  add_custom_target(check_layers ALL
    COMMAND ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}" "-DFLOORS=${ARG_FLOORS}"
            "-DWX_FREE=${ARG_WINDOW_FREE}" "-DTOPICS=${ARG_TOPICS}"
            "-DTOPIC_ORDER=${ARG_TOPIC_ORDER}" "-DBACK_EDGES=${ARG_BACK_EDGES}"
            "-DREPORT=${PROJECT_BINARY_DIR}/layer-topic-includes.txt"
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no floor includes a header of a floor above it"
    VERBATIM)
endfunction()

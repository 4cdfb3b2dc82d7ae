# cmake -DCHECK=CheckLayers.cmake -DWORK=DIR -P LayerCheckTest.cmake
#
# Each case writes one small source tree (a file and the line it holds) and
# the list of back edges allowed between the core's topics ("~" ends a line
# of it), runs the check on it and compares the outcome: "pass", or "fail"
# with text that the check's message must contain.
cmake_policy(VERSION 3.25)

set(floors "core;scanfile;analysis;model/metadata;model/results;gui;viewer;compare;results;metadata;export;workspace;app")
set(window_free "core;scanfile;analysis;model/metadata;model/results")
set(topic_order "base;helpers;image;database;journal;settings;spot;gel;match;multimatch;analysisset;experiment;operation;exchange")

# name | file | its include line | outcome | expected text | back edges allowed
set(cases
  "clean tree|viewer/GelView.cpp|#include \"gui/MessageBox.h\"|pass|"
  "same floor|core/spot/Spot.cpp|#include \"core/spot/SpotList.h\"|pass|"
  "between core topics|core/gel/Gel.cpp|#include \"core/spot/SpotList.h\"|pass|core/gel -> spot 1"
  "down to the core|app/MainFrame.cpp|#include \"core/experiment/Core.h\"|pass|"
  "model below its windows|results/ResultsWindow.cpp|#include \"model/results/AnalysisSetList.h\"|pass|"
  "gel view reaches the results model|viewer/GelView.cpp|#include \"model/results/ColumnValues.h\"|pass|"
  "results model reaches the metadata model|model/results/Table.cpp|#include \"model/metadata/MetadataKey.h\"|pass|"
  "system header|core/base/Log.cpp|#include <string>|pass|"
  "folder that is no floor|analysis/Detect.cpp|#include \"gtest/gtest.h\"|pass|"
  "viewer reaches the main frame|viewer/GelView.cpp|#include \"app/MainFrame.h\"|fail|viewer/GelView.cpp includes app/MainFrame.h: the floor 'viewer' may not include the floor 'app' above it"
  "core reaches the analysis|core/gel/Gel.cpp|#include \"analysis/SpotDetection.h\"|fail|core/gel/Gel.cpp includes analysis/SpotDetection.h: the floor 'core' may not include the floor 'analysis' above it"
  "model reaches its windows|model/results/Table.h|#include \"results/ResultsWindow.h\"|fail|the floor 'model/results' may not include the floor 'results' above it"
  "metadata model reaches the results model|model/metadata/Keys.cpp|#include \"model/results/TableColumn.h\"|fail|model/metadata/Keys.cpp includes model/results/TableColumn.h: the floor 'model/metadata' may not include the floor 'model/results' above it"
  "model reaches the window kit|model/results/Table.cpp|#include \"gui/WindowHelpers.h\"|fail|the floor 'model/results' may not include the floor 'gui' above it"
  "window kit reaches a window folder|gui/widgets/FoldPanel.cpp|  #  include \"workspace/ExperimentFrame.h\"|fail|the floor 'gui' may not include the floor 'workspace' above it"
  "gel view reaches the experiment window|viewer/GelView.h|#include \"workspace/ExperimentFrame.h\"|fail|the floor 'viewer' may not include the floor 'workspace' above it"
  "core includes wxWidgets|core/base/Log.cpp|#include <wx/string.h>|fail|core/base/Log.cpp includes <wx/string.h>: the floor 'core' stays free of wxWidgets"
  "model includes wxWidgets|model/metadata/Keys.cpp|#include <wx/grid.h>|fail|the floor 'model/metadata' stays free of wxWidgets"
  "window folder includes wxWidgets|compare/Chart.cpp|#include <wx/dc.h>|pass|"
  "leaf reaches its container|core/spot/Spot.cpp|#include \"core/gel/Gel.h\"|fail|core/spot/Spot.cpp includes core/gel/Gel.h: the topic 'core/spot' may not include the topic 'core/gel' above it"
  "services reach the experiment|core/base/CoreServices.h|#include \"core/experiment/Experiment.h\"|fail|the topic 'core/base' may not include the topic 'core/experiment' above it"
  "journal reaches what it journals|core/journal/Scope.cpp|#include \"core/operation/OperationManager.h\"|fail|the topic 'core/journal' may not include the topic 'core/operation' above it"
  "back edge listed with its reason|core/spot/Spot.cpp|#include \"core/gel/Gel.h\"|pass||# a spot still asks its gel for its size~core/spot/Spot.cpp -> core/gel/Gel.h~"
  "another include of a listed pair|core/spot/SpotList.cpp|#include \"core/gel/Gel.h\"|fail|core/spot/SpotList.cpp includes core/gel/Gel.h: the topic 'core/spot' may not include|# a spot still asks its gel~core/spot/Spot.cpp -> core/gel/Gel.h~"
  "back edge listed without a reason|core/spot/Spot.cpp|#include \"core/gel/Gel.h\"|fail|'core/spot/Spot.cpp -> core/gel/Gel.h' has no reason|core/spot/Spot.cpp -> core/gel/Gel.h~"
  "listed back edge the tree no longer has|core/spot/Spot.cpp|#include \"core/spot/SpotList.h\"|fail|lists 'core/spot/Spot.cpp -> core/gel/Gel.h', which is no back edge of the tree any more|# gone~core/spot/Spot.cpp -> core/gel/Gel.h~"
  "listed include that runs down|core/gel/Gel.cpp|#include \"core/spot/Spot.h\"|fail|lists 'core/gel/Gel.cpp -> core/spot/Spot.h', which is no back edge|# wrong~core/gel/Gel.cpp -> core/spot/Spot.h~"
  "malformed entry|core/spot/Spot.cpp|#include \"core/spot/SpotList.h\"|fail|is not '<file> -> <header>'|# why~core/spot/Spot.cpp includes core/gel/Gel.h~"
  "topic without a place in the order|core/newtopic/Thing.cpp|#include \"core/base/Log.h\"|fail|the topic 'core/newtopic' or 'core/base' has no place in the order"
)

set(failures "")
set(n 0)
foreach(case ${cases})
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 outcome)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 4)
    list(GET fields 4 expected)
  endif()
  set(edges "")
  if(count GREATER 5)
    list(GET fields 5 edges)
    string(REPLACE "~" "\n" edges "${edges}")
  endif()

  set(tree "${WORK}/case${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${file}" "// ${name}\n${line}\nint x;\n")
  # Every tree has a harmless file on the lowest floor, so a clean case
  # still walks a folder.
  file(WRITE "${tree}/core/base/Base.h" "#pragma once\n#include <cstdint>\n")
  file(WRITE "${tree}/back-edges.txt" "${edges}")

  execute_process(
    COMMAND ${CMAKE_COMMAND} "-DROOT=${tree}" "-DFLOORS=${floors}" "-DWX_FREE=${window_free}"
            -DTOPICS=core "-DTOPIC_ORDER=${topic_order}"
            "-DBACK_EDGES=${tree}/back-edges.txt" "-DREPORT=${tree}/report.txt" -P "${CHECK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")

  if(outcome STREQUAL "pass" AND NOT rc EQUAL 0)
    list(APPEND failures "${name}: expected to pass, the check failed:\n${text}")
  elseif(outcome STREQUAL "fail" AND rc EQUAL 0)
    list(APPEND failures "${name}: expected to fail, the check passed")
  elseif(expected)
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the output lacks \"${expected}\":\n${text}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" msg)
  message(FATAL_ERROR "${msg}")
endif()
message("${n} passed, 0 failed")

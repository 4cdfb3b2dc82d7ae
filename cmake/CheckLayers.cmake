# cmake -DROOT=DIR -DFLOORS="a;b;..." [-DWX_FREE="a;..."] [-DTOPICS=core]
#       [-DTOPIC_ORDER="x;y;..."] [-DBACK_EDGES=FILE] [-DREPORT=FILE]
#       -P CheckLayers.cmake
#
# Fails when a file of one floor includes a header of a floor above it, or
# when a file of a window-free floor includes wxWidgets. FLOORS lists the
# floors lowest first, each a folder below ROOT; a file belongs to the floor
# of its longest matching folder, so a floor may lie inside a folder that is
# no floor (model/results inside model). Includes are read as written
# ("viewer/GelView.h"); an include without a folder, or of a folder that is no floor, is not judged.
#
# Inside the floor named by TOPICS (the core) every subfolder is a topic, and
# TOPIC_ORDER lists the topics lowest first: a file may include its own topic
# and the topics below it. An include that runs back up fails the check
# unless BACK_EDGES lists it, as "<file> -> <header>" under a "# reason"
# line saying why it is still there. That list can only shrink: an entry that
# no longer names a back edge of the tree fails the check too, so whoever
# removes an edge removes its entry. A topic missing from the order fails.
# The includes that cross topics are counted per pair in the output and
# listed one by one in REPORT.

cmake_policy(VERSION 3.25)

if(NOT ROOT OR NOT FLOORS)
  message(FATAL_ERROR "CheckLayers.cmake needs ROOT and FLOORS")
endif()

# Longest floor folder that `path` lies in; "" when none.
function(floor_of path out)
  set(best "")
  set(best_len 0)
  foreach(floor ${FLOORS})
    string(LENGTH "${floor}" len)
    set(probe "${path}/")
    string(FIND "${probe}" "${floor}/" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best "${floor}")
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations "")
set(crossings "")

# The back edges allowed for now: "<file> -> <header>" lines, each under a
# comment that gives its reason.
set(allowed_edges "")
if(BACK_EDGES)
  if(NOT EXISTS "${BACK_EDGES}")
    message(FATAL_ERROR "Layer check: the list of back edges ${BACK_EDGES} does not exist")
  endif()
  file(STRINGS "${BACK_EDGES}" entries)
  set(reason "")
  foreach(entry ${entries})
    string(STRIP "${entry}" entry)
    if(entry STREQUAL "")
      set(reason "")
    elseif(entry MATCHES "^#[ \t]*(.*)$")
      if(NOT CMAKE_MATCH_1 STREQUAL "")
        set(reason "${CMAKE_MATCH_1}")
      endif()
    elseif(entry MATCHES "^([^ \t]+)[ \t]+->[ \t]+([^ \t]+)$")
      if(reason STREQUAL "")
        list(APPEND violations
             "${BACK_EDGES}: '${entry}' has no reason (a '# ...' line above its group)")
      endif()
      list(APPEND allowed_edges "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}")
    else()
      list(APPEND violations "${BACK_EDGES}: '${entry}' is not '<file> -> <header>'")
    endif()
  endforeach()
endif()
set(used_edges "")
set(seen_dirs "")
foreach(floor ${FLOORS})
  if(NOT IS_DIRECTORY "${ROOT}/${floor}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}"
       "${ROOT}/${floor}/*.h" "${ROOT}/${floor}/*.hpp" "${ROOT}/${floor}/*.cpp"
       "${ROOT}/${floor}/*.cc" "${ROOT}/${floor}/*.inl")
  foreach(rel ${files})
    floor_of("${rel}" own)
    # A file of a nested floor is judged once, with its own floor.
    if(NOT own STREQUAL floor)
      continue()
    endif()
    list(FIND FLOORS "${own}" own_rank)
    list(FIND WX_FREE "${own}" wx_free)

    file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(wx/[^>]*)>")
        if(wx_free GREATER -1)
          list(APPEND violations
               "${rel} includes <${CMAKE_MATCH_1}>: the floor '${own}' stays free of wxWidgets")
        endif()
        continue()
      endif()
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*/[^\"]*)\"")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      floor_of("${header}" theirs)
      if(theirs STREQUAL "")
        continue()
      endif()
      list(FIND FLOORS "${theirs}" their_rank)
      if(their_rank GREATER own_rank)
        list(APPEND violations
             "${rel} includes ${header}: the floor '${own}' may not include the floor '${theirs}' above it")
      elseif(TOPICS AND own STREQUAL TOPICS AND theirs STREQUAL TOPICS)
        string(REGEX REPLACE "^${TOPICS}/([^/]+)/.*" "\\1" from "${rel}")
        string(REGEX REPLACE "^${TOPICS}/([^/]+)/.*" "\\1" to "${header}")
        if(NOT from STREQUAL to AND NOT from STREQUAL rel AND NOT to STREQUAL header)
          list(APPEND crossings "${from}>${to}>${rel} -> ${header}")
          if(TOPIC_ORDER)
            list(FIND TOPIC_ORDER "${from}" from_rank)
            list(FIND TOPIC_ORDER "${to}" to_rank)
            if(from_rank EQUAL -1 OR to_rank EQUAL -1)
              list(APPEND violations
                   "${rel} includes ${header}: the topic '${TOPICS}/${from}' or '${TOPICS}/${to}' has no place in the order of ${TOPICS}'s topics")
            elseif(to_rank GREATER from_rank)
              list(FIND allowed_edges "${rel} -> ${header}" listed)
              if(listed EQUAL -1)
                list(APPEND violations
                     "${rel} includes ${header}: the topic '${TOPICS}/${from}' may not include the topic '${TOPICS}/${to}' above it")
              else()
                list(APPEND used_edges "${rel} -> ${header}")
              endif()
            endif()
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(TOPICS)
  list(SORT crossings)
  set(report "")
  set(pairs "")
  foreach(c ${crossings})
    string(REGEX MATCH "^([^>]+)>([^>]+)>(.*)$" _ "${c}")
    string(APPEND report "${CMAKE_MATCH_3}\n")
    list(APPEND pairs "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
  endforeach()
  if(REPORT)
    file(WRITE "${REPORT}" "${report}")
  endif()
  # One line per topic: the topics it reaches and how many includes do.
  set(summary "")
  set(pair_set ${pairs})
  list(REMOVE_DUPLICATES pair_set)
  set(froms "")
  foreach(p ${pair_set})
    string(REGEX REPLACE ">.*" "" f "${p}")
    list(APPEND froms "${f}")
  endforeach()
  list(REMOVE_DUPLICATES froms)
  foreach(f ${froms})
    set(row "")
    foreach(p ${pair_set})
      if(p MATCHES "^${f}>(.*)$")
        set(to "${CMAKE_MATCH_1}")
        set(n 0)
        foreach(q ${pairs})
          if(q STREQUAL p)
            math(EXPR n "${n} + 1")
          endif()
        endforeach()
        string(APPEND row " ${to} ${n},")
      endif()
    endforeach()
    string(REGEX REPLACE ",$" "" row "${row}")
    string(APPEND summary "\n  ${TOPICS}/${f} ->${row}")
  endforeach()
  if(summary)
    list(LENGTH crossings total)
    set(where "")
    if(REPORT)
      set(where " (each listed in ${REPORT})")
    endif()
    message("Includes between topics of ${TOPICS}/: ${total}${where}${summary}")
  endif()
endif()

# An entry the tree no longer needs goes from the list with its edge.
foreach(edge ${allowed_edges})
  list(FIND used_edges "${edge}" used)
  if(used EQUAL -1)
    list(APPEND violations
         "${BACK_EDGES} lists '${edge}', which is no back edge of the tree any more: remove the entry")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " msg)
  string(REPLACE ";" " " floors_text "${FLOORS}")
  set(order_text "")
  if(TOPIC_ORDER)
    string(REPLACE ";" " " order_text "${TOPIC_ORDER}")
    set(order_text "\nTopics of ${TOPICS}/, lowest first: ${order_text}")
  endif()
  message(FATAL_ERROR "Layer check: a file includes a header of a higher floor or topic.\n  ${msg}\n"
                      "Floors, lowest first: ${floors_text}${order_text}")
endif()

# Which folder of src/ may include which. Each line names a folder and the folders it stands on;
# a folder may name only folders listed above it, so the house has floors and no circles. Runs at
# configure time, and as the test "floors" so an edit between configures cannot slip through:
#   cmake -DVANTELO_SOURCE_DIR=<checkout> -P cmake/Floors.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(VANTELO_FLOORS
  "base:"
  "record: base"
  "probes/linux: base"
  "probes: base record probes/linux"
  "folders: base record"
  "gauges: base record probes"
  "latency: base record probes/linux"
  "findings: base record probes gauges"
  "model: base record probes gauges findings folders"
  "cli: base record probes gauges findings folders model"
  "ui/theme: base record"
  "ui/status: base record probes"
  "ui/chip: base record probes findings model ui/theme"
  "ui/charts: base record probes gauges findings ui/theme"
  "ui/folders: base folders probes ui/theme"
  "ui/latency: base latency ui/theme"
  "ui/wish: base record probes gauges model ui/theme ui/status"
  "ui/floating: base record probes gauges findings model ui/theme ui/chip ui/charts"
  "ui/gauges: base record gauges ui/theme ui/charts ui/wish ui/floating"
  "ui/settings: base record probes gauges model ui/theme ui/status ui/chip"
  "ui/tray: base record probes/linux probes ui/status"
  "ui/inspector: base record probes gauges findings model ui/theme ui/status ui/chip ui/charts ui/folders ui/latency ui/wish ui/floating ui/gauges"
  "ui: base record probes probes/linux gauges findings folders latency model ui/theme ui/status ui/chip ui/charts ui/folders ui/latency ui/wish ui/floating ui/gauges ui/settings ui/tray ui/inspector"
  "app: base record probes ui"
)

function(vantelo_check_floors source_dir)
  set(folders "")
  foreach(line IN LISTS VANTELO_FLOORS)
    string(REPLACE ":" ";" parts "${line}")
    list(GET parts 0 folder)
    list(LENGTH parts count)
    set(below "")
    if(count GREATER 1)
      list(GET parts 1 below)
      separate_arguments(below UNIX_COMMAND "${below}")
    endif()
    foreach(other IN LISTS below)
      if(NOT other IN_LIST folders)
        message(FATAL_ERROR "Floors: ${folder} names ${other}, which is not listed above it")
      endif()
    endforeach()
    list(APPEND folders ${folder})
    set(may_${folder} ${below})
  endforeach()

  # The folder of a path under src/: the longest listed folder it lies in.
  macro(floor_of path result)
    set(${result} "")
    set(best 0)
    foreach(candidate IN LISTS folders)
      string(LENGTH "${candidate}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      if(head STREQUAL "${candidate}/" AND length GREATER best)
        set(${result} ${candidate})
        set(best ${length})
      endif()
    endforeach()
  endmacro()

  file(GLOB_RECURSE sources RELATIVE "${source_dir}/src" "${source_dir}/src/*.h" "${source_dir}/src/*.cpp")
  set(faults "")
  foreach(source IN LISTS sources)
    floor_of("${source}" from)
    if(from STREQUAL "")
      list(APPEND faults "${source} lies in no listed folder")
      continue()
    endif()
    file(STRINGS "${source_dir}/src/${source}" includes REGEX "^#include \"[^\"]+/[^\"]+\"")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${include}")
      floor_of("${target}" to)
      if(to STREQUAL "" OR to STREQUAL from OR to IN_LIST may_${from})
        continue()
      endif()
      list(APPEND faults "src/${source} (${from}) includes ${target} (${to})")
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that run against the floors in cmake/Floors.cmake:\n  ${text}\n"
                        "Move the shared piece down, or give the folder the floor it needs.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND VANTELO_SOURCE_DIR)
  vantelo_check_floors("${VANTELO_SOURCE_DIR}")
endif()

# The background samplers of the recorder: per-process traffic and JSON file values.
vantelo_library(vantelo_samplers
  ${CMAKE_CURRENT_LIST_DIR}/FileSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileValueSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JSONReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepeatingWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrafficRates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrafficSampler.cpp
)
target_link_libraries(vantelo_samplers PUBLIC vantelo_reading vantelo_paths nlohmann_json::nlohmann_json Threads::Threads)

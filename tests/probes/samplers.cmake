vantelo_test(samplers_tests
  ${CMAKE_CURRENT_LIST_DIR}/TrafficRatesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrafficSamplerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrafficHelperTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JSONReadingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSamplerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SamplerWiringTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecorderRunTest.cpp
)
target_link_libraries(samplers_tests PRIVATE vantelo_samplers vantelo_probes vantelo_gauges)
add_dependencies(samplers_tests vantelo-traffic vantelo vantelo-recorder)

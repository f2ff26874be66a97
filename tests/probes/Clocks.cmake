# Tests of processor banks and cluster clocks; included from tests/CMakeLists.txt.
vantelo_test(clocks_tests
  ${CMAKE_CURRENT_LIST_DIR}/ChipHardwareTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChipLayoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClusterClocksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpufreqReportsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SamplerClocksTest.cpp
)
target_link_libraries(clocks_tests PRIVATE vantelo_clocks vantelo_probes)

add_executable(clocks_probe ${CMAKE_CURRENT_LIST_DIR}/ClocksProbeMain.cpp)
target_link_libraries(clocks_probe PRIVATE vantelo_clocks)
add_dependencies(clocks_tests clocks_probe)

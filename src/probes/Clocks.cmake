# Processor banks and cluster clocks. Kept apart from the other probes' build file so each can grow
# on its own; included from src/CMakeLists.txt.
vantelo_library(vantelo_clocks
  ${CMAKE_CURRENT_LIST_DIR}/BankClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChipHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChipLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClusterClocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClusterReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CpufreqReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CpuTopology.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CpuFiles.cpp
)
target_link_libraries(vantelo_clocks PUBLIC vantelo_reading vantelo_probes_linux)

# "&Generar" over 100,000 pictures to the result window shown, with its parts.
add_executable(generate_window_bench ${CMAKE_CURRENT_LIST_DIR}/generate_window_bench.cpp)
target_link_libraries(generate_window_bench PRIVATE galerix_ui_main benchmark::benchmark)

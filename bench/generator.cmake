# The page run over 100,000 pictures against a bare listing of the same directory.
add_executable(generator_bench ${CMAKE_CURRENT_LIST_DIR}/generator_bench.cpp)
target_link_libraries(generator_bench PRIVATE galerix_generator benchmark::benchmark)

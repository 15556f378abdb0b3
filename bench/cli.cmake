# `galerix --generate` as a whole process over 100,000 pictures, beside a
# `find` listing of the same directory and a short Python script writing the
# same page (cli_bench.py).
add_executable(cli_bench ${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp)
target_link_libraries(cli_bench PRIVATE galerix_cli benchmark::benchmark)
target_compile_definitions(cli_bench PRIVATE
    GALERIX_PROGRAM="$<TARGET_FILE:galerix>"
    GALERIX_BENCH_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/cli_bench.py")
add_dependencies(cli_bench galerix)

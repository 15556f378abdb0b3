# The directory tree expanding 20,000 subdirectories against a bare listing of
# the same names, and selecting a path 30 levels deep.
add_executable(dirtree_bench ${CMAKE_CURRENT_LIST_DIR}/dirtree_bench.cpp)
target_link_libraries(dirtree_bench PRIVATE galerix_dirtree benchmark::benchmark)

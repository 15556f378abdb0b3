# The order of names, shared by the page's pictures and the tree's folders.
galerix_add_test(platform_collation_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/NameCollation_test.cpp
    LIBS galerix_platform)

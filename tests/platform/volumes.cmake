# Paths, volumes, their change notices and directory search.
galerix_add_test(platform_volumes_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/Paths_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MountTable_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Volumes_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DirSearch_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MountWatcher_test.cpp
    LIBS galerix_platform
)

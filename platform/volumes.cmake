# Paths, volumes, their change notices and directory search.
target_sources(galerix_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Paths.h ${CMAKE_CURRENT_LIST_DIR}/Paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MountTable.h ${CMAKE_CURRENT_LIST_DIR}/MountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Volumes.h ${CMAKE_CURRENT_LIST_DIR}/Volumes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirSearch.h ${CMAKE_CURRENT_LIST_DIR}/DirSearch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MountWatcher.h ${CMAKE_CURRENT_LIST_DIR}/MountWatcher.cpp
)

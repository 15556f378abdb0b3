# Thumbnails of 120 twelve-megapixel JPEGs from nothing, as a whole process,
# beside vipsthumbnail and ImageMagick's convert run as two parallel workers
# (thumbs_bench.py); thumbs_run is the process it times.
add_executable(thumbs_run ${CMAKE_CURRENT_LIST_DIR}/thumbs_run.cpp)
target_link_libraries(thumbs_run PRIVATE galerix_thumbs)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/thumbs_bench
     CONTENT "#!/bin/sh\nexec python3 '${CMAKE_CURRENT_LIST_DIR}/thumbs_bench.py' '$<TARGET_FILE:thumbs_run>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

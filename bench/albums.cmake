# Albums and pages as the user meets them: `galerix --generate` as a whole
# process, a tree of 100 folders of 100 JPEG files beside one page over the
# same files, the rerun with thumbnails, and the peak memory (albums_bench.py).
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/albums_bench
     CONTENT "#!/bin/sh\nexec python3 '${CMAKE_CURRENT_LIST_DIR}/albums_bench.py' '$<TARGET_FILE:galerix>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

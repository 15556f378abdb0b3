# The gallery's keys and order as the user meets them: `galerix --generate`
# as a whole process, captions and the order by date taken over 10,000 JPEG
# files beside the same pages without them (gallery_bench.py).
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/gallery_bench
     CONTENT "#!/bin/sh\nexec python3 '${CMAKE_CURRENT_LIST_DIR}/gallery_bench.py' '$<TARGET_FILE:galerix>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

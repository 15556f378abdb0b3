# Installs the desktop component into PREFIX and checks what a desktop needs
# of it: an application entry that starts `galerix` and names its icon, and
# that icon under the hicolor theme.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component desktop
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(entry "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/galerix.desktop")
set(icon "${PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/galerix.svg")
foreach(path "${entry}" "${icon}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(STRINGS "${entry}" lines)
list(GET lines 0 first)
if(NOT first STREQUAL "[Desktop Entry]")
    message(FATAL_ERROR "the entry does not begin with its group: ${first}")
endif()
foreach(key "Type=Application" "Name=Galerix" "Exec=galerix" "Icon=galerix" "Terminal=false")
    list(FIND lines "${key}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the entry lacks ${key}")
    endif()
endforeach()

file(READ "${icon}" svg LIMIT 512)
if(NOT svg MATCHES "<svg[ \n]")
    message(FATAL_ERROR "the icon is not an SVG image")
endif()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE valid)
    if(NOT valid EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refuses the entry")
    endif()
endif()

# Builds the Debian package into a fresh folder and checks what it holds: the binary, the menu entry,
# the metadata and every icon, the control fields, and dependencies found from the binary's libraries.
# The unpacked tree must pass the validators as installed, where the metadata meets its desktop file.
# Run by CTest: cmake -D CPACK_COMMAND=... -D CPACK_CONFIG=... -D DPKG_DEB=... -D DESKTOP_FILE_VALIDATE=...
#                     -D APPSTREAMCLI=... -D APP_ID=... -D ICON_SIZES=48x48,... -P CheckPackage.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed: ${ARGN}\n${output}\n${errors}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "the package lacks ${what} (${pattern})\n${text}")
    endif()
endfunction()

execute_process(COMMAND mktemp -d RESULT_VARIABLE status OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot make a temporary folder")
endif()

run(${CPACK_COMMAND} -G DEB --config ${CPACK_CONFIG} -B ${work})
file(GLOB packages ${work}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "expected one package in ${work}, found: ${packages}")
endif()

run(${DPKG_DEB} -I ${packages})
set(info "${output}")
run(${DPKG_DEB} -c ${packages})
set(contents "${output}")
run(${DPKG_DEB} -x ${packages} ${work}/root)
# Checked before the assertions, which stop the script, so nothing is left behind.
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${work}/root/usr/share/applications/${APP_ID}.desktop
                RESULT_VARIABLE desktop_status OUTPUT_VARIABLE desktop_output ERROR_VARIABLE desktop_output)
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${work}/root
                RESULT_VARIABLE tree_status OUTPUT_VARIABLE tree_output ERROR_VARIABLE tree_output)
file(REMOVE_RECURSE ${work})

expect("${info}" "\n Package: equation-trainer\n" "its name")
expect("${info}" "\n Section: education\n" "its section")
expect("${info}" "\n Maintainer: [^\n]+<[^\n]+@[^\n]+>\n" "a maintainer")
expect("${info}" "\n Description: [^\n]+\n  [^\n]+" "a description with a summary and a body")
string(REGEX MATCH "\n Depends: [^\n]+" depends "${info}")
foreach(library libqt6widgets6 libjpeg62-turbo libc6 fonts-liberation2 fonts-dejavu-core)
    expect("${depends}" "[ ,]${library}( |,|$)" "the dependency ${library}")
endforeach()

expect("${contents}" " \\./usr/bin/equation-trainer\n" "the binary")
expect("${contents}" "^-rwxr-xr-x [^\n]+ \\./usr/bin/equation-trainer\n|\n-rwxr-xr-x [^\n]+ \\./usr/bin/equation-trainer\n"
       "an executable binary")
expect("${contents}" " \\./usr/share/applications/${APP_ID}\\.desktop\n" "the desktop entry")
expect("${contents}" " \\./usr/share/metainfo/${APP_ID}\\.metainfo\\.xml\n" "the metadata")
string(REPLACE "," ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
    expect("${contents}" " \\./usr/share/icons/hicolor/${size}/apps/${APP_ID}\\.png\n" "the ${size} icon")
endforeach()
expect("${contents}" " \\./usr/share/icons/hicolor/scalable/apps/${APP_ID}\\.svg\n" "the scalable icon")

if(NOT desktop_status EQUAL 0 OR desktop_output MATCHES "warning:|error:")
    message(FATAL_ERROR "the installed desktop entry is not valid:\n${desktop_output}")
endif()
if(NOT tree_status EQUAL 0)
    message(FATAL_ERROR "the installed tree is not valid AppStream:\n${tree_output}")
endif()
message(STATUS "${packages}:${depends}")

# Builds the Debian package into a fresh folder and checks what it holds: the binary, the menu entry,
# the metadata and every icon, the documents, the control fields, and dependencies found from the
# binary's libraries. The unpacked tree must pass the validators as installed, where the metadata meets
# its desktop file, and lintian must find nothing to say, down to its pedantic tags.
# Run by CTest: cmake -D CPACK_COMMAND=... -D CPACK_CONFIG=... -D DPKG_DEB=... -D DESKTOP_FILE_VALIDATE=...
#                     -D APPSTREAMCLI=... -D LINTIAN=... -D GZIP=... -D OBJDUMP=... -D APP_ID=...
#                     -D ICON_SIZES=48x48,...
#                     -P CheckPackage.cmake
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
# A failing level must be named one by one: lintian's "warning" does not take in "error".
execute_process(COMMAND ${LINTIAN} --pedantic -I --fail-on error,warning,info,pedantic ${packages}
                RESULT_VARIABLE lintian_status OUTPUT_VARIABLE lintian_output ERROR_VARIABLE lintian_errors)
execute_process(COMMAND ${GZIP} -dc ${work}/root/usr/share/doc/equation-trainer/changelog.gz
                RESULT_VARIABLE changelog_status OUTPUT_VARIABLE changelog)
# The binary's imported symbols with their versions: Debian's Qt marks its private ones
# Qt_6_PRIVATE_API.
execute_process(COMMAND ${OBJDUMP} -T ${work}/root/usr/bin/equation-trainer
                RESULT_VARIABLE symbols_status OUTPUT_VARIABLE symbols ERROR_VARIABLE symbols_errors)
# Qt keeps the names of compiled-in resources in UTF-16, big-endian, and the program's own string
# literals in UTF-16, little-endian: no translation file may be named in either, as the program
# carries none (Qt's own texts are the system's).
set(carried_translations "")
if(EXISTS ${work}/root/usr/bin/equation-trainer)
    foreach(encoding UTF-16BE UTF-16LE)
        file(STRINGS ${work}/root/usr/bin/equation-trainer names ENCODING ${encoding} REGEX "\\.qm")
        list(APPEND carried_translations ${names})
    endforeach()
endif()
set(desktop_entry "")
set(metainfo "")
if(EXISTS ${work}/root/usr/share/applications/${APP_ID}.desktop)
    file(READ ${work}/root/usr/share/applications/${APP_ID}.desktop desktop_entry)
endif()
if(EXISTS ${work}/root/usr/share/metainfo/${APP_ID}.metainfo.xml)
    file(READ ${work}/root/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
endif()
file(REMOVE_RECURSE ${work})

expect("${info}" "\n Package: equation-trainer\n" "its name")
expect("${info}" "\n Section: education\n" "its section")
expect("${info}" "\n Maintainer: [^\n]+<[^\n]+@[^\n]+>\n" "a maintainer")
expect("${info}" "\n Description: [^\n]+\n  [^\n]+" "a description with a summary and a body")
string(REGEX MATCH "\n Depends: [^\n]+" depends "${info}")
foreach(library libqt6widgets6 libjpeg62-turbo libc6 fonts-liberation2 fonts-dejavu-core)
    expect("${depends}" "[ ,]${library}( |,|$)" "the dependency ${library}")
endforeach()
# Qt's Russian texts (the edit menu) come from the system's Qt translations; the trainer works
# without them, in Qt's English there.
string(REGEX MATCH "\n Recommends: [^\n]+" recommends "${info}")
expect("${recommends}" "[ ,]qt6-translations-l10n( |,|$)" "the recommendation of qt6-translations-l10n")
# The binary uses Qt's public ABI alone, which later Qt 6 releases keep: it asks for Qt's libraries
# from a version on, as dpkg-shlibdeps finds them, and for no exact Qt (Debian's virtual packages
# qt6-base-abi and qt6-base-private-abi), which would hold a class machine's Qt back. Such a pin comes
# of a private symbol, so none may be imported.
if(NOT symbols_status EQUAL 0)
    message(FATAL_ERROR "objdump cannot read the packaged binary's symbols:\n${symbols_errors}")
endif()
string(REGEX MATCHALL "[^\n]*Qt_6_PRIVATE_API[^\n]*" private_symbols "${symbols}")
if(private_symbols)
    list(JOIN private_symbols "\n" private_symbols)
    message(FATAL_ERROR "the binary imports Qt's private API:\n${private_symbols}")
endif()
foreach(library libqt6core6 libqt6gui6 libqt6widgets6)
    expect("${depends}" "[ ,]${library}(t64)? \\(>= 6\\.[0-9.]+\\)(,|$)" "the dependency on ${library} from a version on")
endforeach()
if(depends MATCHES "[^ ,]+-abi( \\([^)]*\\))?")
    message(FATAL_ERROR "the package pins an ABI (${CMAKE_MATCH_0}):${depends}")
endif()

expect("${contents}" " \\./usr/bin/equation-trainer\n" "the binary")
if(carried_translations)
    message(FATAL_ERROR "the binary carries translations of its own: ${carried_translations}")
endif()
expect("${contents}" "^-rwxr-xr-x [^\n]+ \\./usr/bin/equation-trainer\n|\n-rwxr-xr-x [^\n]+ \\./usr/bin/equation-trainer\n"
       "an executable binary")
expect("${contents}" " \\./usr/share/applications/${APP_ID}\\.desktop\n" "the desktop entry")
expect("${contents}" " \\./usr/share/metainfo/${APP_ID}\\.metainfo\\.xml\n" "the metadata")
string(REPLACE "," ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
    expect("${contents}" " \\./usr/share/icons/hicolor/${size}/apps/${APP_ID}\\.png\n" "the ${size} icon")
endforeach()
expect("${contents}" " \\./usr/share/icons/hicolor/scalable/apps/${APP_ID}\\.svg\n" "the scalable icon")
expect("${contents}" " \\./usr/share/man/man1/equation-trainer\\.1\\.gz\n" "the English manual page")
expect("${contents}" " \\./usr/share/man/ru/man1/equation-trainer\\.1\\.gz\n" "the Russian manual page")

# The newest entry of the history is the package's version.
string(REGEX MATCH "\n Version: ([^\n]+)" version_line "${info}")
set(version "${CMAKE_MATCH_1}")
if(NOT changelog_status EQUAL 0 OR NOT changelog MATCHES "^equation-trainer \\(([^)]+)\\) ")
    message(FATAL_ERROR "the package's changelog does not begin with an entry:\n${changelog}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "the changelog's newest version is ${CMAKE_MATCH_1}, the package's ${version}")
endif()

# A menu and a software centre show the trainer by the same name where they have no translation.
string(REGEX MATCH "\nName=([^\n]*)" entry_name "${desktop_entry}")
set(entry_name "${CMAKE_MATCH_1}")
string(REGEX MATCH "<name>([^<]*)</name>" metainfo_name "${metainfo}")
set(metainfo_name "${CMAKE_MATCH_1}")
if(entry_name STREQUAL "" OR NOT entry_name STREQUAL metainfo_name)
    message(FATAL_ERROR "default names differ: desktop entry \"${entry_name}\", metadata \"${metainfo_name}\"")
endif()

if(NOT desktop_status EQUAL 0 OR desktop_output MATCHES "warning:|error:")
    message(FATAL_ERROR "the installed desktop entry is not valid:\n${desktop_output}")
endif()
if(NOT tree_status EQUAL 0)
    message(FATAL_ERROR "the installed tree is not valid AppStream:\n${tree_output}")
endif()
if(NOT lintian_status EQUAL 0 OR NOT lintian_output STREQUAL "")
    message(FATAL_ERROR "lintian finds fault with the package (status ${lintian_status}):\n"
                        "${lintian_output}${lintian_errors}")
endif()
message(STATUS "${packages}:${depends}")

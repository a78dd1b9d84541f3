# Parts of the build that need tools beyond the build packages: the families of tests that drive
# other programs, the benchmarks, the hardening flags. Each has an option that is AUTO unless set: on
# where every tool it needs is found, off where one is missing. ON makes a missing tool stop the
# configure, which is how run-tests.sh asks for everything, so that no part goes quietly missing
# there; OFF leaves the part out. The configure tells in one line per part whether it is on and, if
# not, why.
#
#   trainer_feature(OPTION "what it is" [TESTS])          its option; TESTS: a part of the tests
#   trainer_feature_program(OPTION VAR name... PACKAGE p)  a program it runs, found in VAR
#   trainer_feature_file(OPTION VAR names folder PACKAGE p) a file it needs (names: those it has had)
#   trainer_feature_need(OPTION condition "why not")       anything else it needs
#   trainer_feature_decide(OPTION)                         sets OPTION_ENABLED and says so
#
# All of one part's calls stand in one directory: they keep its state in that scope.

function(trainer_feature option description)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "TESTS" "" "")
    set(${option} AUTO CACHE STRING "${description}: AUTO (where its tools are found), ON or OFF")
    set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
    string(TOUPPER "${${option}}" mode)
    if(mode MATCHES "^(ON|YES|TRUE|Y|1)$")
        set(mode ON)
    elseif(mode MATCHES "^(OFF|NO|FALSE|N|0)$")
        set(mode OFF)
    elseif(NOT mode STREQUAL "AUTO")
        message(FATAL_ERROR "${option} is \"${${option}}\": it takes AUTO, ON or OFF")
    endif()
    set(why "${option}=OFF")
    if(ARG_TESTS AND NOT BUILD_TESTING)
        if(mode STREQUAL "ON")
            message(FATAL_ERROR "${option}=ON asks for tests, and BUILD_TESTING is OFF")
        endif()
        set(mode OFF)
        set(why "BUILD_TESTING is OFF")
    endif()
    set(trainer_feature_${option}_mode ${mode} PARENT_SCOPE)
    set(trainer_feature_${option}_why "${why}" PARENT_SCOPE)
    set(trainer_feature_${option}_description "${description}" PARENT_SCOPE)
    set(trainer_feature_${option}_missing "" PARENT_SCOPE)
    set(trainer_feature_${option}_names "" PARENT_SCOPE)
    set(trainer_feature_${option}_packages "" PARENT_SCOPE)
endfunction()

# A part switched off looks for nothing.
macro(trainer_feature_skip_if_off option)
    if(trainer_feature_${option}_mode STREQUAL "OFF")
        return()
    endif()
endmacro()

function(trainer_feature_need option condition why)
    trainer_feature_skip_if_off(${option})
    if(NOT ${condition})
        list(APPEND trainer_feature_${option}_missing "${why}")
        set(trainer_feature_${option}_missing "${trainer_feature_${option}_missing}" PARENT_SCOPE)
    endif()
endfunction()

# A program or file not found, by its name and its package: all of a part's are told in one go.
macro(trainer_feature_not_found option name package)
    list(APPEND trainer_feature_${option}_names "${name}")
    list(APPEND trainer_feature_${option}_packages "${package}")
    list(REMOVE_DUPLICATES trainer_feature_${option}_packages)
    set(trainer_feature_${option}_names "${trainer_feature_${option}_names}" PARENT_SCOPE)
    set(trainer_feature_${option}_packages "${trainer_feature_${option}_packages}" PARENT_SCOPE)
endmacro()

function(trainer_feature_program option var)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "PACKAGE" "")
    trainer_feature_skip_if_off(${option})
    find_program(${var} NAMES ${ARG_UNPARSED_ARGUMENTS})
    if(NOT ${var})
        list(GET ARG_UNPARSED_ARGUMENTS 0 program)
        trainer_feature_not_found(${option} ${program} ${ARG_PACKAGE})
    endif()
endfunction()

function(trainer_feature_file option var names folder)
    cmake_parse_arguments(PARSE_ARGV 4 ARG "" "PACKAGE" "")
    trainer_feature_skip_if_off(${option})
    find_file(${var} NAMES ${names} PATHS "${folder}" NO_DEFAULT_PATH)
    if(NOT ${var})
        list(GET names 0 name)
        trainer_feature_not_found(${option} "${folder}/${name}" ${ARG_PACKAGE})
    endif()
endfunction()

function(trainer_feature_decide option)
    set(mode ${trainer_feature_${option}_mode})
    set(missing "${trainer_feature_${option}_missing}")
    set(names "${trainer_feature_${option}_names}")
    if(names)
        set(packages "${trainer_feature_${option}_packages}")
        list(LENGTH packages count)
        list(JOIN names ", " names)
        list(JOIN packages " " packages)
        if(count EQUAL 1)
            list(PREPEND missing "${names} not found (package ${packages})")
        else()
            list(PREPEND missing "${names} not found (packages ${packages})")
        endif()
    endif()
    list(JOIN missing "; " missing_text)
    if(mode STREQUAL "OFF")
        set(enabled FALSE)
        set(state "off: ${trainer_feature_${option}_why}")
    elseif(missing)
        if(mode STREQUAL "ON")
            message(FATAL_ERROR "${option}=ON, but ${missing_text}: install what is missing "
                                "(scripts/setup.sh lists every tool by purpose), or configure with "
                                "-D${option}=AUTO or -D${option}=OFF")
        endif()
        set(enabled FALSE)
        set(state "off: ${missing_text}")
    else()
        set(enabled TRUE)
        set(state "on")
    endif()
    message(STATUS "${option} (${trainer_feature_${option}_description}): ${state}")
    set(${option}_ENABLED ${enabled} PARENT_SCOPE)
endfunction()

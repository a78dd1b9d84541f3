# What each part beyond the build needs, by the Debian package that brings it; scripts/setup.sh
# installs them all. Read by the top CMakeLists.txt once Qt is found, before any target, so that every
# part is decided before the folders that use it are added.
include(TrainerFeatures)

# Debian's hardening, with the flags dpkg-buildflags gives every package it builds. A sanitizer build
# goes without: fortified calls bypass the sanitizers' own checks.
trainer_feature(TRAINER_HARDENING "Debian's hardening flags")
if(TRAINER_SANITIZE)
    set(trainer_feature_TRAINER_HARDENING_mode OFF)
    set(trainer_feature_TRAINER_HARDENING_why "not with the sanitizers")
endif()
trainer_feature_program(TRAINER_HARDENING DPKG_BUILDFLAGS dpkg-buildflags PACKAGE dpkg-dev)
trainer_feature_decide(TRAINER_HARDENING)

trainer_feature(TRAINER_BENCH "the benchmarks, on Google Benchmark")
if(NOT trainer_feature_TRAINER_BENCH_mode STREQUAL "OFF")
    find_package(benchmark QUIET)
endif()
trainer_feature_need(TRAINER_BENCH benchmark_FOUND "Google Benchmark not found (package libbenchmark-dev)")
trainer_feature_decide(TRAINER_BENCH)

# The number-text fuzzer needs clang's libFuzzer, which comes in clang's runtime package: clang only
# recommends it, and its name carries clang's major version. Releases lay the runtime out in one of two
# ways, lib/<target triple>/ with plain names or lib/linux/ with an architecture suffix;
# -print-runtime-dir names the first even where only the second exists, so both are looked for.
trainer_feature(TRAINER_FUZZ_TESTS "the number-text fuzzer, clang's libFuzzer" TESTS)
trainer_feature_program(TRAINER_FUZZ_TESTS TRAINER_CLANGXX clang++ PACKAGE clang)
if(TRAINER_CLANGXX AND NOT trainer_feature_TRAINER_FUZZ_TESTS_mode STREQUAL "OFF")
    execute_process(COMMAND ${TRAINER_CLANGXX} -print-resource-dir OUTPUT_VARIABLE clangResourceDir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${TRAINER_CLANGXX} -dumpversion OUTPUT_VARIABLE clangVersion
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCH "^[0-9]+" clangMajor "${clangVersion}")
    file(GLOB libFuzzer "${clangResourceDir}/lib/*/libclang_rt.fuzzer.a"
                        "${clangResourceDir}/lib/*/libclang_rt.fuzzer-*.a")
    trainer_feature_need(TRAINER_FUZZ_TESTS libFuzzer
                         "libFuzzer not found under ${clangResourceDir}/lib (package libclang-rt-${clangMajor}-dev)")
endif()
trainer_feature_decide(TRAINER_FUZZ_TESTS)

# The built trainer on a real X server or compositor: the start-up test's cases there and the
# end-to-end test on Xvfb.
trainer_feature(TRAINER_REALWINDOW_TESTS "the trainer on Xvfb and weston" TESTS)
trainer_feature_program(TRAINER_REALWINDOW_TESTS XVFB_PROGRAM Xvfb PACKAGE xvfb)
trainer_feature_program(TRAINER_REALWINDOW_TESTS XDOTOOL_PROGRAM xdotool PACKAGE xdotool)
trainer_feature_program(TRAINER_REALWINDOW_TESTS XPROP_PROGRAM xprop PACKAGE x11-utils)
trainer_feature_program(TRAINER_REALWINDOW_TESTS IMPORT_PROGRAM import PACKAGE imagemagick)
trainer_feature_program(TRAINER_REALWINDOW_TESTS WESTON_PROGRAM weston PACKAGE weston)
trainer_feature_decide(TRAINER_REALWINDOW_TESTS)

# The desktops a classroom runs: window managers and panels on Xvfb, weston nested in it, and an Xorg
# whose screen changes size. Qt's Wayland platform plugin lies where Debian puts Qt's plugins, beside
# Qt's libraries; Qt once built it apart as "wayland-generic", since the Wayland client moved into Qt's
# base it is plain "wayland".
trainer_feature(TRAINER_DESKTOP_TESTS "the trainer under window managers, panels and compositors" TESTS)
foreach(tool "XVFB_PROGRAM Xvfb xvfb" "XDOTOOL_PROGRAM xdotool xdotool" "IMPORT_PROGRAM import imagemagick"
             "XPROP_PROGRAM xprop x11-utils" "DBUS_DAEMON_PROGRAM dbus-daemon dbus-daemon"
             "OPENBOX_PROGRAM openbox openbox" "TINT2_PROGRAM tint2 tint2" "XFWM4_PROGRAM xfwm4 xfwm4"
             "XFCE4_PANEL_PROGRAM xfce4-panel xfce4-panel" "WESTON_PROGRAM weston weston"
             "XORG_PROGRAM Xorg xserver-xorg-core" "XRANDR_PROGRAM xrandr x11-xserver-utils"
             "XRDB_PROGRAM xrdb x11-xserver-utils")
    string(REPLACE " " ";" tool "${tool}")
    list(GET tool 0 var)
    list(GET tool 1 program)
    list(GET tool 2 package)
    trainer_feature_program(TRAINER_DESKTOP_TESTS ${var} ${program} PACKAGE ${package})
endforeach()
trainer_feature_file(TRAINER_DESKTOP_TESTS XORG_DUMMY_DRIVER dummy_drv.so /usr/lib/xorg/modules/drivers
                     PACKAGE xserver-xorg-video-dummy)
get_target_property(qt_gui Qt6::Gui LOCATION)
get_filename_component(qt_libraries "${qt_gui}" DIRECTORY)
trainer_feature_file(TRAINER_DESKTOP_TESTS QT_WAYLAND_PLUGIN "libqwayland-generic.so;libqwayland.so"
                     "${qt_libraries}/qt6/plugins/platforms" PACKAGE qt6-wayland)
trainer_feature_decide(TRAINER_DESKTOP_TESTS)

# The two monitors of the desktops' test again under kwin_x11 with lxqt-panel, the desktop of the
# classrooms that run LXQt with KWin: not among the test packages (run-tests.sh leaves it AUTO).
# Debian: kwin-x11, lxqt-panel.
trainer_feature(TRAINER_KWIN_X11_TESTS "the trainer's two monitors under kwin_x11 with lxqt-panel" TESTS)
trainer_feature_program(TRAINER_KWIN_X11_TESTS KWIN_X11_PROGRAM kwin_x11 PACKAGE kwin-x11)
trainer_feature_program(TRAINER_KWIN_X11_TESTS LXQT_PANEL_PROGRAM lxqt-panel PACKAGE lxqt-panel)
trainer_feature_need(TRAINER_KWIN_X11_TESTS TRAINER_DESKTOP_TESTS_ENABLED "the desktops' test is not built")
trainer_feature_decide(TRAINER_KWIN_X11_TESTS)

# The trainer under KWin's Wayland with maliit's on-screen keyboard. None of it is among the test
# packages, as a classroom's test run does not need a whole Plasma desktop: run-tests.sh leaves it
# AUTO. Debian: kwin-wayland, maliit-keyboard, qtwayland5, plasma-wayland-protocols, libwayland-dev.
trainer_feature(TRAINER_KWIN_TESTS "the trainer under KWin with maliit's keyboard" TESTS)
trainer_feature_program(TRAINER_KWIN_TESTS KWIN_WAYLAND_PROGRAM kwin_wayland PACKAGE kwin-wayland)
trainer_feature_program(TRAINER_KWIN_TESTS MALIIT_KEYBOARD_PROGRAM maliit-keyboard PACKAGE maliit-keyboard)
trainer_feature_program(TRAINER_KWIN_TESTS WAYLAND_SCANNER_PROGRAM wayland-scanner PACKAGE libwayland-bin)
trainer_feature_file(TRAINER_KWIN_TESTS FAKE_INPUT_PROTOCOL fake-input.xml /usr/share/plasma-wayland-protocols
                     PACKAGE plasma-wayland-protocols)
if(NOT trainer_feature_TRAINER_KWIN_TESTS_mode STREQUAL "OFF")
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
    endif()
endif()
trainer_feature_need(TRAINER_KWIN_TESTS WAYLAND_CLIENT_FOUND "wayland-client not found (package libwayland-dev)")
trainer_feature_decide(TRAINER_KWIN_TESTS)

# The trainer through the real accessibility bus, with a pyatspi client of our own and with Orca. Both
# run the system's Python, the one Debian's python3-pyatspi is built for.
foreach(option TRAINER_ATSPI_TESTS TRAINER_ORCA_TESTS)
    if(option STREQUAL "TRAINER_ATSPI_TESTS")
        trainer_feature(${option} "the trainer over the accessibility bus, with pyatspi" TESTS)
    else()
        trainer_feature(${option} "the trainer read by Orca" TESTS)
        trainer_feature_program(${option} ORCA_PROGRAM orca PACKAGE orca)
    endif()
    trainer_feature_program(${option} XVFB_PROGRAM Xvfb PACKAGE xvfb)
    trainer_feature_program(${option} XDOTOOL_PROGRAM xdotool PACKAGE xdotool)
    trainer_feature_program(${option} DBUS_DAEMON_PROGRAM dbus-daemon PACKAGE dbus-daemon)
    trainer_feature_program(${option} DBUS_SEND_PROGRAM dbus-send PACKAGE dbus-bin)
    if(NOT trainer_feature_${option}_mode STREQUAL "OFF")
        find_program(SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
        set(pyatspi FALSE)
        if(SYSTEM_PYTHON)
            execute_process(COMMAND ${SYSTEM_PYTHON} -c "import pyatspi" RESULT_VARIABLE no_pyatspi
                            OUTPUT_QUIET ERROR_QUIET)
            if(no_pyatspi EQUAL 0)
                set(pyatspi TRUE)
            endif()
        endif()
    endif()
    trainer_feature_need(${option} pyatspi
                         "/usr/bin/python3 cannot import pyatspi (packages python3-pyatspi at-spi2-core)")
    trainer_feature_decide(${option})
endforeach()

# The Debian package and its desktop files, checked as a distribution does. CPack picks the binaries
# for dpkg-shlibdeps with file; objdump reads the binary's imported symbols and their versions.
trainer_feature(TRAINER_PACKAGE_TESTS "the Debian package and desktop files" TESTS)
trainer_feature_program(TRAINER_PACKAGE_TESTS DESKTOP_FILE_VALIDATE desktop-file-validate
                        PACKAGE desktop-file-utils)
trainer_feature_program(TRAINER_PACKAGE_TESTS APPSTREAMCLI appstreamcli PACKAGE appstream)
trainer_feature_program(TRAINER_PACKAGE_TESTS DPKG_DEB dpkg-deb PACKAGE dpkg)
trainer_feature_program(TRAINER_PACKAGE_TESTS DPKG_SHLIBDEPS dpkg-shlibdeps PACKAGE dpkg-dev)
trainer_feature_program(TRAINER_PACKAGE_TESTS FILE_PROGRAM file PACKAGE file)
trainer_feature_program(TRAINER_PACKAGE_TESTS LINTIAN lintian PACKAGE lintian)
trainer_feature_program(TRAINER_PACKAGE_TESTS OBJDUMP objdump PACKAGE binutils)
trainer_feature_decide(TRAINER_PACKAGE_TESTS)

# The sources as they are kept: the layout of the clang-format version .clang-format names, the lint of
# clang-tidy and its runner from the same package, the scripts under shellcheck.
trainer_feature(TRAINER_SOURCE_TESTS "the layout, the lint and the scripts of the sources" TESTS)
file(STRINGS ${PROJECT_SOURCE_DIR}/.clang-format layoutLine REGEX "^# Laid out by clang-format [0-9]+")
string(REGEX MATCH "[0-9]+" layoutVersion "${layoutLine}")
trainer_feature_program(TRAINER_SOURCE_TESTS CLANG_FORMAT_PROGRAM clang-format-${layoutVersion} clang-format
                        PACKAGE clang-format)
trainer_feature_program(TRAINER_SOURCE_TESTS CLANG_TIDY_PROGRAM clang-tidy PACKAGE clang-tidy)
trainer_feature_program(TRAINER_SOURCE_TESTS RUN_CLANG_TIDY_PROGRAM run-clang-tidy PACKAGE clang-tidy)
trainer_feature_program(TRAINER_SOURCE_TESTS SHELLCHECK_PROGRAM shellcheck PACKAGE shellcheck)
trainer_feature_decide(TRAINER_SOURCE_TESTS)

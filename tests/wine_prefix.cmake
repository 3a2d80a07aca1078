# Prepares the tests' Wine prefix: makes it when it is missing, so that the suites, which start
# at once, do not each begin to make it, and lets Wine manage its windows itself. Run by ctest as
# the setup of every Windows suite:
#   cmake -DWINE=... -DPREFIX=... -P wine_prefix.cmake
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
if(NOT EXISTS ${PREFIX}/system.reg)
    message(STATUS "making the Wine prefix ${PREFIX}")
    execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
        message(FATAL_ERROR "wineboot could not make the Wine prefix ${PREFIX} (${failed})")
    endif()
endif()
# Hiding a window that an X window manager manages waits up to two seconds for a manager that a
# virtual display does not have.
file(READ ${PREFIX}/user.reg settings)
if(NOT settings MATCHES "\"Managed\"=\"N\"")
    execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
        message(FATAL_ERROR "Wine's window setting could not be written in ${PREFIX} (${failed})")
    endif()
endif()

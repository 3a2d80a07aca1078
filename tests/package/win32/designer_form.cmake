# The Windows designer places TSorvane on a new form, writes the form file and reads it back
# into a form of its own, all through the package module. Run by ctest:
#   cmake -DWINE=wine -DDESIGNER=ludrane-designer.exe -DPACKAGE=Z:\...\TLudrane.dll
#         -DFORM=/tmp/.../form.txt -DWINE_FORM=Z:\...\form.txt -P designer_form.cmake
function(run out)
    execute_process(COMMAND ${WINE} ${DESIGNER} ${ARGN} RESULT_VARIABLE failed
        OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(failed)
        message(FATAL_ERROR "ludrane-designer ${ARGN} failed (${failed}): ${output}${errors}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE ${FORM})
run(placed --place ${PACKAGE} TSorvane ${WINE_FORM})
if(NOT EXISTS ${FORM})
    message(FATAL_ERROR "--place wrote no form file: ${placed}")
endif()
file(READ ${FORM} written)
run(read --read ${PACKAGE} ${WINE_FORM})
string(REPLACE "\r\n" "\n" read "${read}")
foreach(expected "object Sorvane1: TSorvane" "Version = '1.0'" "ListOptions = []"
                 "FileDateTimeMask = 'mm/dd/yyyy hh:mm:ss'")
    string(FIND "${read}" "${expected}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the form read back lacks \"${expected}\":\n${read}")
    endif()
endforeach()
# What is read back writes as the file did.
if(NOT read STREQUAL written)
    message(FATAL_ERROR "the form read back differs from the file:\n${written}\n---\n${read}")
endif()

# Writes the QML modules the program loads at run time, for the start-up check: those its QML files
# import, and what those modules import in turn, found in the toolkit's installed modules (their
# qmldir files and their own QML files). The program's own modules are compiled in and left out.
#
#   cmake -DQML_FILES=<list> -DQT_QML_DIR=<dir> -DOUTPUT=<file> -P qml_modules.cmake
#
# A few modules are loaded by a module's own code rather than by an import line, which no scan of
# the sources can see; they are named here.
cmake_minimum_required(VERSION 3.25)

set(LOADED_BY_CODE
    # The file dialog shows a window of its own, made from this module, when the desktop has no
    # dialog of its own to offer.
    "QtQuick.Dialogs>QtQuick.Dialogs.quickimpl"
)

# The modules that the import lines of one QML file name; directory imports ("import "x"") aside.
function(imports_of file out)
    file(STRINGS "${file}" lines REGEX "^[ \t]*import[ \t]+[A-Za-z_]")
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*import[ \t]+([A-Za-z_][A-Za-z0-9_.]*)")
            list(APPEND found "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The QML files that belong to the module in `dir`: its own and those of folders below it that are
# not modules themselves. File-selector variants ("+Material") are another style's, and "designer"
# holds what a visual design tool shows; both are left out.
function(module_qml_files dir out)
    file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${dir}/*.qml")
    set(files "")
    foreach(candidate IN LISTS candidates)
        file(RELATIVE_PATH relative "${dir}" "${candidate}")
        get_filename_component(folder "${relative}" DIRECTORY)
        set(own TRUE)
        set(walk "${dir}")
        if(folder)
            string(REPLACE "/" ";" parts "${folder}")
            foreach(part IN LISTS parts)
                set(walk "${walk}/${part}")
                if(part MATCHES "^\\+" OR part STREQUAL "designer" OR EXISTS "${walk}/qmldir")
                    set(own FALSE)
                endif()
            endforeach()
        endif()
        if(own)
            list(APPEND files "${candidate}")
        endif()
    endforeach()
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

set(queue "")
foreach(file IN LISTS QML_FILES)
    imports_of("${file}" found)
    list(APPEND queue ${found})
endforeach()

set(modules "")
while(queue)
    list(POP_FRONT queue module)
    if(module MATCHES "^Palimor(\\.|$)" OR module IN_LIST modules)
        continue()
    endif()
    list(APPEND modules "${module}")
    foreach(edge IN LISTS LOADED_BY_CODE)
        string(REPLACE ">" ";" pair "${edge}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        if(from STREQUAL module)
            list(APPEND queue "${to}")
        endif()
    endforeach()
    string(REPLACE "." "/" path "${module}")
    set(dir "${QT_QML_DIR}/${path}")
    if(EXISTS "${dir}/qmldir")
        # What the module imports or depends on; optional imports (the other styles) are not needed.
        file(STRINGS "${dir}/qmldir" lines REGEX "^(import|default import|depends)[ \t]")
        foreach(line IN LISTS lines)
            if(line MATCHES "^(import|default import|depends)[ \t]+([A-Za-z_][A-Za-z0-9_.]*)")
                list(APPEND queue "${CMAKE_MATCH_2}")
            endif()
        endforeach()
        module_qml_files("${dir}" files)
        foreach(file IN LISTS files)
            imports_of("${file}" found)
            list(APPEND queue ${found})
        endforeach()
    endif()
endwhile()

list(SORT modules)
set(content "// Made by cmake/qml_modules.cmake from the QML sources: the QML modules the program loads.\n")
foreach(module IN LISTS modules)
    string(APPEND content "u\"${module}\"_s,\n")
endforeach()
# Written only when it changed, so that what includes it is not rebuilt for nothing.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()

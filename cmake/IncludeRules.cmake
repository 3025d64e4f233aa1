# Which folders of src/ each library may include: the layers of the program, each standing on
# those beneath it and never on one above. The build stops, naming the file and the line, when a
# source includes a folder its library may not; tests/architecture_test.cpp checks the rest of the
# include graph (no file includes itself round a loop).
set(QUILLBAR_MAY_INCLUDE_common common)
set(QUILLBAR_MAY_INCLUDE_music common music)
set(QUILLBAR_MAY_INCLUDE_document common music document)
set(QUILLBAR_MAY_INCLUDE_formats common music document formats)
set(QUILLBAR_MAY_INCLUDE_layout common layout)
set(QUILLBAR_MAY_INCLUDE_chart common music document formats layout chart)
set(QUILLBAR_MAY_INCLUDE_play common music document play)
set(QUILLBAR_MAY_INCLUDE_editor common music document formats layout chart play editor)
set(QUILLBAR_MAY_INCLUDE_cli common music document formats layout chart play cli)
set(QUILLBAR_LIBRARY_FOLDERS common music document formats layout chart play editor cli)

# The library target of a folder.
function(quillbar_folder_of_target target out)
    if(target STREQUAL "quillbar_player")
        set(${out} play PARENT_SCOPE)
    elseif(target STREQUAL "quillbar-cli")
        set(${out} cli PARENT_SCOPE)
    else()
        string(REGEX REPLACE "^quillbar_" "" folder "${target}")
        set(${out} ${folder} PARENT_SCOPE)
    endif()
endfunction()

function(quillbar_check_include_rules)
    # The link lines follow the same table: a library links no library of a folder above it.
    foreach(target IN ITEMS quillbar_common quillbar_music quillbar_document quillbar_formats
            quillbar_layout quillbar_chart quillbar_play quillbar_player quillbar_editor
            quillbar-cli)
        if(NOT TARGET ${target})
            continue()
        endif()
        quillbar_folder_of_target(${target} folder)
        string(REPLACE ";" ", " allowed "${QUILLBAR_MAY_INCLUDE_${folder}}")
        get_target_property(libraries ${target} LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            if(library MATCHES "^quillbar_" AND NOT library MATCHES "^quillbar_(warnings|mupdf)$")
                quillbar_folder_of_target(${library} linked)
                if(NOT linked IN_LIST QUILLBAR_MAY_INCLUDE_${folder})
                    message(FATAL_ERROR "${target} links ${library}: src/${folder} may use only "
                        "${allowed} (cmake/IncludeRules.cmake)")
                endif()
            endif()
        endforeach()
    endforeach()
    foreach(folder IN LISTS QUILLBAR_LIBRARY_FOLDERS)
        string(REPLACE ";" ", " allowed "${QUILLBAR_MAY_INCLUDE_${folder}}")
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
        foreach(source IN LISTS sources)
            file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
                if(NOT included IN_LIST QUILLBAR_MAY_INCLUDE_${folder})
                    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source})
                    message(FATAL_ERROR "${where}: ${line}: src/${folder} may include only "
                        "${allowed} (cmake/IncludeRules.cmake)")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

# One static library per layer of the source tree, made from its folders. A library sees only its
# own headers and those of the libraries it links: its public include folder is a tree of links
# in the build folder (inc/<library>/<folder>/<header>), one per header of its folders, so an
# include of a header from a layer above, or from a face the library does not link, is not
# found and the build stops there.

# Leaves out the files that are not for the system the build is for: *Win32* builds for Windows
# only, *Posix* everywhere else, and the document's stand-ins by what the build can make
# (LC_DOCUMENT, and on Windows the cross-built qpdf).
function(lc_select_sources out)
    set(sources ${ARGN})
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX ".*/[^/]*Posix[^/]*\\.cpp$")
        list(FILTER sources EXCLUDE REGEX ".*/OcrEngine\\.cpp$")
        if(QPDF_INCLUDE_DIR AND QPDF_LIBRARY)
            list(FILTER sources EXCLUDE REGEX ".*/PdfDocumentUnavailable\\.cpp$")
        else()
            list(FILTER sources EXCLUDE REGEX ".*/PdfDocument\\.cpp$")
        endif()
    else()
        list(FILTER sources EXCLUDE REGEX ".*/[^/]*Win32[^/]*\\.cpp$")
        if(LC_DOCUMENT)
            list(FILTER sources EXCLUDE REGEX ".*/[^/]*Unavailable\\.cpp$")
        else()
            list(FILTER sources EXCLUDE REGEX ".*/(PdfDocument|OcrEngine)\\.cpp$")
        endif()
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# lc_layer(<library> FOLDERS <folder>... [LINKS <library>...])
# The sources of the folders (not of their subfolders: a subfolder is a face or a layer of its
# own unless named here) make the library; it links LINKS publicly.
function(lc_layer name)
    cmake_parse_arguments(LAYER "" "" "FOLDERS;LINKS" ${ARGN})
    set(sources)
    set(headers)
    foreach(folder ${LAYER_FOLDERS})
        file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        file(GLOB folder_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
        list(APPEND sources ${folder_sources})
        list(APPEND headers ${folder_headers})
    endforeach()
    lc_select_sources(sources ${sources})
    add_library(${name} STATIC ${sources})
    lc_layer_headers(${name} ${headers})
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
endfunction()

# Makes the library's include folder: a link per header, under the header's own path from the
# source root; links of headers that have gone are removed with the folder at each configure.
function(lc_layer_headers name)
    set(inc ${CMAKE_BINARY_DIR}/inc/${name})
    file(REMOVE_RECURSE ${inc})
    foreach(header ${ARGN})
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
        get_filename_component(folder ${inc}/${relative} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${header} ${inc}/${relative} SYMBOLIC)
    endforeach()
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${name} INTERFACE ${inc})
    else()
        target_include_directories(${name} PUBLIC ${inc})
    endif()
endfunction()

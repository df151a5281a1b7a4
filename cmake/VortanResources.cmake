# vortan_render_resources(<target> SOURCE_DIR <dir> PREFIX <qrc prefix> NAME <resource name>)
#
# Renders every SVG under SOURCE_DIR to a PNG of the same relative name (the SVG's width and height
# give the pixel size), copies every other file (PNG, GIF) as it is, writes a .qrc that lists them
# under PREFIX, compiles it with rcc and makes an OBJECT library <target> of the result. Linking the
# object library into an executable registers the resources at start-up.
function(vortan_render_resources target)
    cmake_parse_arguments(ARG "" "SOURCE_DIR;PREFIX;NAME" "" ${ARGN})
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS RELATIVE "${ARG_SOURCE_DIR}" "${ARG_SOURCE_DIR}/*")
    list(FILTER inputs EXCLUDE REGEX "(^|/)(CMakeLists\\.txt|README.*|\\.[^/]*)$")
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}")
    set(qrc "${out_dir}/${ARG_NAME}.qrc")
    set(cpp "${out_dir}/qrc_${ARG_NAME}.cpp")
    set(deps "")
    foreach(f ${inputs})
        list(APPEND deps "${ARG_SOURCE_DIR}/${f}")
    endforeach()
    get_target_property(rcc_exe Qt5::rcc IMPORTED_LOCATION)
    add_custom_command(
        OUTPUT "${qrc}" "${cpp}"
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:vortan_svgrender> "${ARG_SOURCE_DIR}" "${out_dir}" "${ARG_PREFIX}" "${qrc}"
        COMMAND "${rcc_exe}" --name "${ARG_NAME}" --output "${cpp}" "${qrc}"
        DEPENDS vortan_svgrender ${deps}
        COMMENT "Rendering resources ${ARG_NAME}"
        VERBATIM)
    add_library(${target} OBJECT "${cpp}")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${target} PRIVATE Qt5::Core)
endfunction()

# Images, fonts, cabinet responses and shipped presets, in the framework's binary-data form.
# PIC because it links into the VST3 shared object.
set(GRAVLOK_RESOURCE_FILES ${GRAVLOK_CAB_FILES} ${GRAVLOK_FONT_FILES} ${GRAVLOK_IMAGE_FILES} ${GRAVLOK_PRESET_FILES})
if(NOT GRAVLOK_RESOURCE_FILES)
    file(WRITE ${CMAKE_BINARY_DIR}/empty-resource.txt "")
    set(GRAVLOK_RESOURCE_FILES ${CMAKE_BINARY_DIR}/empty-resource.txt)
endif()
juce_add_binary_data(GravlokResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${GRAVLOK_RESOURCE_FILES})
set_target_properties(GravlokResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

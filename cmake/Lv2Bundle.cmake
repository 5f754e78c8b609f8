# The LV2 bundle: the framework's client and the Turtle its helper writes after each link.
set(GRAVLOK_LV2_URI "urn:orvane:gravlok")

# Debian's settings-check header defines the URI as the product name before the generated LV2
# defines are read, so the URI goes straight to the compiler for the client's own sources.
target_compile_definitions(Gravlok_LV2 PRIVATE JucePlugin_LV2URI="${GRAVLOK_LV2_URI}")

# Post-build steps run in the order they were added: this one after the framework's helper.
add_custom_command(TARGET Gravlok_LV2 POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/tools/lv2/fix-turtle.sh $<TARGET_FILE_DIR:Gravlok_LV2>
    VERBATIM)

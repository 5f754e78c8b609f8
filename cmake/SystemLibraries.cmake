# Debian's JUCE leaves out its bundled codec and image code, so the system libraries
# stand in for it. dbus-1: the program's audio thread asks the desktop's RealtimeKit for
# real-time scheduling.
pkg_check_modules(GRAVLOK_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg dbus-1)

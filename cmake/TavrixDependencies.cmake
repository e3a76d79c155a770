# Every library the project links. scripts/bootstrap installs them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Positioning Svg Concurrent DBus Test)
# The Markdown preview's web view, linked into its own module only (Platform/Web).
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineWidgets WebEngineQuick WebChannel)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ZXing 1.4 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(X11INPUT REQUIRED IMPORTED_TARGET xcb xcb-xinput xcb-xkb xcb-xtest xkbcommon xkbcommon-x11 xkbregistry)
# Test-only: the astronomical reference of the solar-term tests.
if(TAVRIX_BUILD_TESTS)
  pkg_check_modules(ERFA REQUIRED IMPORTED_TARGET erfa)
  # What the server holds for a client, counted by the panel tests.
  pkg_check_modules(X11RESOURCES REQUIRED IMPORTED_TARGET xcb xcb-res)
endif()
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
# The keyring: the Secret Service over D-Bus.
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(X11WINDOWS REQUIRED IMPORTED_TARGET x11 xrandr)
# Panel frames: a still scaled and faded by the server.
pkg_check_modules(X11STILLS REQUIRED IMPORTED_TARGET xcb xcb-render xcb-shm)
# Size hints of floating windows (a pin's aspect).
pkg_check_modules(X11HINTS REQUIRED IMPORTED_TARGET xcb xcb-icccm)
# Stills: MIT-SHM on a connection of its own.
pkg_check_modules(X11CAPTURE REQUIRED IMPORTED_TARGET xcb xcb-shm)
# What the permission checks probe: XInput2, XTest and MIT-SHM on the display.
pkg_check_modules(PERMISSION_PROBES REQUIRED IMPORTED_TARGET x11 xi xtst xext xcb)
# The sound server's client: recording and playing sound, the microphone's check.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# Movies: H.264/AAC encoding and the mov/mp4 muxer (the tests read the files back with them too);
# the camera through libavdevice's V4L2 input (its lavfi input stands in for one in tests).
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample libavdevice)
# Recording frames: damage, the cursor image, window pixmaps, and requests sent through XCB on
# Xlib's connection so that several share one round trip.
pkg_check_modules(X11RECORDING REQUIRED IMPORTED_TARGET x11 x11-xcb xext xfixes xdamage xcomposite)
# Whether a compositing manager runs: its selection followed through XFixes.
pkg_check_modules(X11COMPOSITOR REQUIRED IMPORTED_TARGET xcb xcb-xfixes)
# The image tools: decoding, resizing and encoding of dropped images.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
# Text recognition.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
# Language detection: CLD2 ships no pkg-config file.
find_library(CLD2_LIBRARY cld2 REQUIRED)
find_path(CLD2_INCLUDE_DIR cld2/public/compact_lang_det.h REQUIRED)
# The roles of the accessibility bus: at-spi2-core's constants header alone (the library's GLib
# loop is not used; QtDBus talks to the bus).
find_path(ATSPI_INCLUDE_DIR atspi/atspi-constants.h PATH_SUFFIXES at-spi-2.0 REQUIRED)
# Browsers' bookmarks: Firefox's places database and property-list bookmark files.
pkg_check_modules(BOOKMARK_FORMATS REQUIRED IMPORTED_TARGET sqlite3 libplist-2.0)

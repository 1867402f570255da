// Font, X, GLib and graphics libraries under Qt keep caches for the life of the process, which the leak checker reports at
// exit. They are not ours. Nor are the TLS objects an https connection still holds when the process ends, now and
// then, with a stack wholly in libcrypto (about once in forty runs of an update test beside the others). Nor are the
// scene graph's blocks that a texture of the home page hangs on past its window: the quick unwinder cuts their stack
// off inside libQt6Quick, and unwound in full it ends in the Qt libraries above.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libQt6Qml\nleak:libEGL\nleak:libGLX\nleak:libdbus\nleak:libXext\nleak:libX11\nleak:swrast_dri\nleak:libGLX_mesa\nleak:libcrypto.so\nleak:libglib-2.0\nleak:libQt6Quick\n";
}

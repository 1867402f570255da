// Font, X and graphics libraries under Qt keep caches for the life of the process, which the leak checker reports at
// exit. They are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libQt6Qml\nleak:libEGL\nleak:libGLX\nleak:libdbus\nleak:libXext\nleak:libX11\nleak:swrast_dri\nleak:libGLX_mesa\n";
}

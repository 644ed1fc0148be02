// Font and printing libraries under Qt keep caches that live until the process ends; the
// leak checker is told not to count them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcups.so\nleak:libQt6PrintSupport.so\nleak:libQt6Gui.so\n";
}

// Linked into every test program. Libraries under Qt keep caches for the life of the process
// (fontconfig's parsed configuration, Qt's font database, CUPS destinations); they are not ours
// to free, and the windowing layer never frees its Qt application because host windows may
// outlive any point where it could. Leaks of our own still count.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libcups.so\n"
         "leak:libQt6PrintSupport.so\n"
         "leak:libQt6Gui.so\n";
}

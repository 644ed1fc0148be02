// Linked into every test program. Libraries under Qt keep caches for the life of the process
// (fontconfig's parsed configuration, Qt's font database, CUPS destinations); they are not ours
// to free, and the windowing layer never frees its Qt application because host windows may
// outlive any point where it could. Leaks of our own still count. The sanitizer runtime looks
// the function up by name, so it stays visible although everything else is hidden.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libcups.so\n"
         "leak:libQt6PrintSupport.so\n"
         "leak:libQt6Gui.so\n"
         // An exception of a handler travels through Qt Widgets' event delivery, which is built
         // without exception cleanups, to the application's notify that shows it: the guard
         // pointers on those frames keep their reference block.
         "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

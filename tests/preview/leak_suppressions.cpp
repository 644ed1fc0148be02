// The windowing layer never frees its Qt application (host windows may outlive any point
// where it could), so Qt's font database keeps fontconfig's configuration until the process
// ends. The leak checker is told about that one library; anything of ours still counts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

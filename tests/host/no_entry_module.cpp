// A loadable shared object with none of the VST 3 module entries.
extern "C" int notAPlugin() { return 0; }

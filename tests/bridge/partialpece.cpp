// A device library that lacks some of its functions (ismPFFSDelete,
// ismWriteSrfFile, ismRTCSet): the bridge must refuse it by their names
// before it listens.
#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

PARTIAL_EXPORT int ismInit(void) { return 0; }
PARTIAL_EXPORT int ismExit(void) { return 0; }
PARTIAL_EXPORT int ismGetVersion(void*, int) { return -1; }
PARTIAL_EXPORT int ismPFFSDir(char*, int, int) { return -1; }
PARTIAL_EXPORT int ismPFFSRead(const char*, const char*) { return -1; }
PARTIAL_EXPORT int ismPFFSWrite(const char*, const char*) { return -1; }
